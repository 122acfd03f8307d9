#pragma once
// The settings card of the web-account link: what the link controller reports, as the card
// shows it (its phase, the problem, the running refresh with its progress, the playlists that
// failed, the completion line), and its actions. It keeps nothing of its own and follows every
// notification of the controller.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <QStringList>

namespace nuvaro {

class CloudController;

class CloudCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QString deviceName READ deviceName WRITE setDeviceName NOTIFY controllerChanged)
    // 0 unlinked, 1 pairing, 2 linked.
    Q_PROPERTY(int phase READ phase NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString progressLine READ progressLine NOTIFY changed)
    Q_PROPERTY(QString itemsLine READ itemsLine NOTIFY changed)
    Q_PROPERTY(QStringList failureLines READ failureLines NOTIFY changed)
    Q_PROPERTY(bool completed READ completed NOTIFY changed)
public:
    explicit CloudCardState(QObject* parent = nullptr);

    QObject* controllerObject() const;
    void setController(QObject* controller);
    QString deviceName() const { return deviceName_; }
    void setDeviceName(const QString& name);

    int phase() const;
    // The problem text of the controller's code, or "".
    QString problem() const;
    bool busy() const;
    // While busy with a known progress: "Updating <name> · playlist i of n"; else "".
    QString progressLine() const;
    // While busy, when the playlist being read has items: "<count> items read"; else "".
    QString itemsLine() const;
    // When linked, not busy: one "<name>: <reason>" line per failed playlist.
    QStringList failureLines() const;
    // When linked, not busy, nothing failed, a result and no problem: the completion line shows.
    bool completed() const;

    Q_INVOKABLE void link(QQuickItem* context);
    Q_INVOKABLE void cancelPairing();
    Q_INVOKABLE void sync();
    Q_INVOKABLE void unlink();

signals:
    void controllerChanged();
    void changed();

private:
    QPointer<CloudController> controller_;
    QString deviceName_;
};

}  // namespace nuvaro
