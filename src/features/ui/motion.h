#pragma once
// The one switch for animations. When it is off every transition of the kit, the navigator and
// the theme completes at once. It starts off when the environment variable
// NUVARO_ANIMATIONS is "0" (tests and benchmarks set it) and can be flipped at run time.

#include <QObject>
#include <QQmlEngine>

namespace nuvaro {

class Motion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    static Motion* instance();
    static Motion* create(QQmlEngine*, QJSEngine*);
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // The duration to use for an animation of ms milliseconds: ms, or 0 while animations are off.
    Q_INVOKABLE int ms(int ms) const { return enabled_ ? ms : 0; }

signals:
    void enabledChanged();

private:
    Motion();
    bool enabled_ = true;
};

}  // namespace nuvaro
