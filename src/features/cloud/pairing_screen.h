#pragma once
// The pairing screen's state: the code and its QR text, the status line with the time the code
// stays valid (counted down every second), and the reactions to the link controller: linked
// closes the page once, an expired code is replaced by a new one, Back cancels the pairing.
//
// A replaced code is asked for at most once every 3 s. When three codes in a row expire within
// 3 s of being shown (a device clock far ahead of the service), the screen stops asking, shows
// the expired text and offers to try again.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace nuvaro {

class Clock;
class CloudController;

class PairingScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QString deviceName READ deviceName WRITE setDeviceName NOTIFY controllerChanged)
    Q_PROPERTY(bool hasPairing READ hasPairing NOTIFY changed)
    Q_PROPERTY(QString displayCode READ displayCode NOTIFY changed)
    Q_PROPERTY(QString qrText READ qrText NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)
    // The controller's problem code, or "".
    Q_PROPERTY(QString problemCode READ problemCode NOTIFY changed)
    Q_PROPERTY(bool stopped READ stopped NOTIFY changed)
    Q_PROPERTY(bool closing READ closing NOTIFY changed)
    Q_PROPERTY(QString remaining READ remaining NOTIFY changed)
public:
    static constexpr qint64 kRestartGapMs = 3'000;
    static constexpr int kInstantExpiriesToStop = 3;
    static constexpr qreal kSideBySideWidth = 760;

    explicit PairingScreenState(QObject* parent = nullptr);
    ~PairingScreenState() override;

    QObject* controllerObject() const;
    void setController(QObject* controller);
    QString deviceName() const { return deviceName_; }
    void setDeviceName(const QString& name);
    void setClock(std::shared_ptr<Clock> clock);

    bool hasPairing() const;
    QString displayCode() const;
    QString qrText() const;
    QString statusText() const;
    bool statusIsError() const;
    QString problemCode() const;
    bool stopped() const { return stopped_; }
    bool closing() const { return closing_; }
    QString remaining() const;

    // "m:ss" of the whole seconds left (0 … 86,400), "–:––" without an expiry.
    static QString remainingText(std::optional<qint64> expiryMs, qint64 nowMs);
    Q_INVOKABLE static bool sideBySide(qreal width) { return width >= kSideBySideWidth; }

    // The back button: cancels the pairing and closes the page.
    Q_INVOKABLE void cancel();
    // The page goes by another way: a pairing still running is cancelled.
    Q_INVOKABLE void leave();
    // After repeated instant expiries: ask for a new code again.
    Q_INVOKABLE void tryAgain();

signals:
    void controllerChanged();
    void changed();
    // The page is to close itself (once).
    void closeRequested();

private:
    void controllerNotified();
    void restart();
    qint64 monotonic() const;

    QPointer<CloudController> controller_;
    QString deviceName_;
    std::shared_ptr<Clock> clock_;
    QTimer ticker_;
    QTimer restartTimer_;
    bool closing_ = false;
    bool restarting_ = false;
    bool stopped_ = false;
    int instantExpiries_ = 0;
    std::optional<qint64> lastRestartMs_;
    std::optional<qint64> shownAtMs_;  // when the running pairing's code was first shown
    QString shownPairingId_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nuvaro
