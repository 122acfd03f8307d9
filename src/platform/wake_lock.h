#pragma once
// Keeps the display awake while held: the desktop's screensaver inhibition over the session
// D-Bus (org.freedesktop.ScreenSaver). Without a session bus or such a service it does nothing.

#include <QObject>
#include <QString>

namespace nuvaro::platform {

class WakeLock : public QObject {
    Q_OBJECT
public:
    explicit WakeLock(QString reason, QObject* parent = nullptr);
    ~WakeLock() override;

    // Holds or lets go of the inhibition; repeated calls with the same value do nothing.
    void setHeld(bool held);
    bool isHeld() const { return wanted_; }
    // The cookie of the inhibition in force, 0 when none.
    uint cookie() const { return cookie_; }

signals:
    void cookieChanged();

private:
    void inhibit();
    void uninhibit(uint cookie);

    QString reason_;
    bool wanted_ = false;
    bool requestPending_ = false;
    uint cookie_ = 0;
};

}  // namespace nuvaro::platform
