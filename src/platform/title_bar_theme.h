#pragma once

#include <QObject>
#include <QPointer>
#include <QDBusVariant>
#include <QWindow>

class QWindow;

namespace nuvaro::platform {

// Makes the title bar follow the desktop's light or dark preference. The preference is the
// freedesktop portal's "org.freedesktop.appearance" / "color-scheme" (1 dark, 2 light, 0 none),
// re-read when the portal reports a change. On X11 the choice is handed to the window manager
// as the window's _GTK_THEME_VARIANT property; without a portal or without X11 nothing is done.
class TitleBarTheme : public QObject {
    Q_OBJECT
public:
    explicit TitleBarTheme(QWindow* window, QObject* parent = nullptr);
    // Reads the preference and applies it once.
    void apply();

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void applyScheme(uint scheme);
    QPointer<QWindow> window_;
};

}  // namespace nuvaro::platform
