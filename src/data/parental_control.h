#pragma once
// The parental PIN of this device: a salted PBKDF2 verifier sealed in the preferences, a count
// of failed attempts with a two-minute lock-out after five failures in a row, and the unlocked
// state of the running application. Listeners hear `changed` after loading, after every lock
// (and so after every stored PIN) and when a check unlocks.
//
// Adult content counts as open only while `lockOpen` holds: unlocked and the record not corrupt.
// The key derivation runs on a worker thread; everything else on the UI thread.

#include "base/clock.h"

#include <QByteArray>
#include <QCoroQmlTask>
#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QQmlEngine>

#include <functional>
#include <memory>

namespace nuvaro {

class LibraryStore;

class ParentalControl : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the library shell")
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY changed)
    Q_PROPERTY(bool corrupt READ corrupt NOTIFY changed)
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY changed)
    Q_PROPERTY(bool lockOpen READ lockOpen NOTIFY changed)
public:
    enum PinResult { Success, Wrong, Locked, Invalid, Unavailable };
    Q_ENUM(PinResult)

    static constexpr const char* kPinKey = "parental.pin.v1";
    static constexpr const char* kAttemptsKey = "parental.attempts.v1";
    static constexpr int kIterations = 120'000;
    static constexpr int kMaxFailures = 5;
    static constexpr qint64 kLockoutMs = 120'000;

    explicit ParentalControl(LibraryStore* store, std::shared_ptr<Clock> clock = nullptr, QObject* parent = nullptr);
    ~ParentalControl() override;

    bool loaded() const { return loaded_; }
    bool hasPin() const { return hasPin_; }
    bool corrupt() const { return corrupt_; }
    bool unlocked() const { return unlocked_; }
    bool lockOpen() const { return unlocked_ && !corrupt_; }
    bool busy() const { return busy_; }
    bool disposed() const { return disposed_; }
    int generation() const { return generation_; }

    // Completes once the stored PIN state has been read; the first call starts the reading and
    // every later one waits for the same. Never fails.
    QCoro::Task<> ready();
    // Stores the first PIN; fails with StateError "pin_setup_unavailable" when a PIN exists, the
    // record is unreadable, a check runs or the PIN is not valid; a failing save passes on.
    QCoro::Task<> createPin(QString pin);
    QCoro::Task<PinResult> changePin(QString current, QString next);
    QCoro::Task<PinResult> verify(QString pin, bool unlock = false, std::function<bool()> isCurrent = {});
    // Closes the lock at once; running checks give up.
    Q_INVOKABLE void lock();
    // Ends the control: no more notices; a running check yields Unavailable.
    void dispose();

    // For QML: the same checks with .then().
    Q_INVOKABLE QCoro::QmlTask verifyPin(const QString& pin, bool unlock, const QJSValue& isCurrent = QJSValue());
    Q_INVOKABLE QCoro::QmlTask changePinFor(const QString& current, const QString& next);
    Q_INVOKABLE QCoro::QmlTask createFirstPin(const QString& pin);

    // 4 to 8 ASCII digits and nothing else.
    Q_INVOKABLE static bool validPin(const QString& pin);
    // "PinResult.success" and so on.
    static QString resultName(PinResult result);
    // PBKDF2-HMAC-SHA256, 120,000 iterations, 32 bytes, over the UTF-8 of the PIN.
    static QByteArray derive(const QString& pin, const QByteArray& salt);

signals:
    void changed();

private:
    QCoro::Task<> load();
    QCoro::Task<> save(QString pin);
    QCoro::Task<QByteArray> deriveOffThread(QString pin, QByteArray salt);
    QCoro::Task<> writeAttempts(int failures, qint64 until);
    void notifyChanged();

    LibraryStore* store_;
    std::shared_ptr<Clock> clock_;
    bool loadStarted_ = false;
    bool loaded_ = false;
    bool hasPin_ = false;
    bool corrupt_ = false;
    bool unlocked_ = false;
    bool busy_ = false;
    bool disposed_ = false;
    int generation_ = 0;
    QByteArray salt_;
    QByteArray verifier_;

signals:
    // Internal: the first reading has ended.
    void loadFinished();
};

}  // namespace nuvaro
