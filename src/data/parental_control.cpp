/*
 * Keeps the PIN record and the failure count in the store's preferences and mirrors the PIN in
 * memory. Checks wait on ready(), which starts load() once to fill the salt, the verifier and the
 * flags; verify() then derives a candidate on a worker and compares it, while save() writes first
 * and changes memory afterwards. Because the object may go while a coroutine is suspended, a
 * QPointer taken at the start is tested before members are touched again. busy_ turns away
 * overlapping checks, and generation_ lets lock() and dispose() overrule a check already under
 * way.
 */
#include "data/parental_control.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/json.h"
#include "data/library_store.h"
#include "data/sql.h"

#include <QCoroSignal>
#include <QPointer>
#include <QRegularExpression>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace nuvaro {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kVerifierBytes = 32;

// The refusals of createPin() share this one code, so its caller learns that setup is not possible
// but not which condition stood in the way.
[[noreturn]] void setupUnavailable() { throw CodedError(QStringLiteral("pin_setup_unavailable")); }

// Compares every byte, so the time taken does not tell where two verifiers differ.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // derive() makes 32 bytes and load() refuses another stored length, so this exit mainly keeps
    // the loop from indexing past the shorter array.
    if (a.size() != b.size())
        return false;
    // A differing bit, once set here, stays set: 0x41 against 0x43 leaves 0x02 whatever the later
    // bytes hold.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The stored form of the count: attemptsText(0, 0) gives an object with failures 0 and until 0.
// The until value is a clock time in milliseconds, and 0 means no lock-out.
QString attemptsText(int failures, qint64 until)
{
    Json record = Json::object();
    record["failures"] = failures;
    record["until"] = until;
    return toQString(record.dump());
}

// A number of the attempts record; a present member that is not a number is a failure.
qint64 attemptsNumber(const Json& record, const char* key)
{
    const Json* v = member(record, key);
    // An absent member reads as 0, so a device without an attempts record starts with no failures
    // and no lock-out.
    if (!v)
        return 0;
    if (!v->is_number())
        throw CodedError(QStringLiteral("invalid_attempts_record"));
    return v->is_number_float() ? qint64(v->get<double>()) : v->get<qint64>();
}

}  // namespace

ParentalControl::ParentalControl(LibraryStore* store, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), store_(store), clock_(clock ? std::move(clock) : Clock::system())
{
}

ParentalControl::~ParentalControl() = default;

bool ParentalControl::validPin(const QString& pin)
{
    // \z accepts only the very end of the text; a closing $ would also match before a final line
    // break and let "1234\n" through.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{4,8}\\z"));
    return pattern.match(pin).hasMatch();
}

QString ParentalControl::resultName(PinResult result)
{
    switch (result) {
    case Success: return QStringLiteral("PinResult.success");
    case Wrong: return QStringLiteral("PinResult.wrong");
    case Locked: return QStringLiteral("PinResult.locked");
    case Invalid: return QStringLiteral("PinResult.invalid");
    case Unavailable: break;
    }
    // Leaving the switch without a default label lets the compiler warn when a new result has no
    // name; a value outside the enum ends here too.
    return QStringLiteral("PinResult.unavailable");
}

QByteArray ParentalControl::derive(const QString& pin, const QByteArray& salt)
{
    const QByteArray password = pin.toUtf8();
    QByteArray out(kVerifierBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), kIterations,
                          EVP_sha256(), kVerifierBytes, reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw CodedError(QStringLiteral("key_derivation_failed"));
    return out;
}

// The worker gets its own copies of the PIN and salt and calls a static function, so it needs
// nothing from this object while it runs.
QCoro::Task<QByteArray> ParentalControl::deriveOffThread(QString pin, QByteArray salt)
{
    auto job = runOnWorker([pin, salt]() { return derive(pin, salt); });
    co_return co_await job;
}

void ParentalControl::notifyChanged()
{
    if (!disposed_)
        emit changed();
}

QCoro::Task<> ParentalControl::ready()
{
    QPointer<ParentalControl> self(this);
    if (loaded_)
        co_return;
    // load() runs at once up to its first suspension and may even finish there. Hence loaded_ is
    // tested again below: waiting for a signal already sent would never end.
    if (!loadStarted_) {
        loadStarted_ = true;
        load();
    }
    if (self && !loaded_)
        co_await qCoro(this, &ParentalControl::loadFinished);
}

QCoro::Task<> ParentalControl::load()
{
    QPointer<ParentalControl> self(this);
    // Kept as a local because store_ cannot be read once this object is gone, while the reading
    // may still have to go on to the vault.
    LibraryStore* store = store_;
    bool exists = false;
    bool bad = false;
    QByteArray salt, verifier;
    try {
        const std::optional<QString> stored = co_await store->preference(QString::fromLatin1(kPinKey));
        exists = stored.has_value();
        if (exists) {
            // The name passed here must match the one save() passes to seal().
            const QString plain = co_await store->vault().unseal(*stored, QString::fromLatin1(kPinKey));
            const std::optional<Json> record = parseJson(plain.toUtf8());
            const std::optional<QString> saltText = record ? stringMember(*record, "salt") : std::nullopt;
            const std::optional<QString> verifierText = record ? stringMember(*record, "verifier") : std::nullopt;
            if (!saltText || !verifierText)
                throw CodedError(QStringLiteral("invalid_pin_record"));
            // Strict decoding matters: by default Qt skips characters outside the alphabet, and a
            // damaged text could still yield bytes.
            const auto decode = [](const QString& text) {
                auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (!result)
                    throw CodedError(QStringLiteral("invalid_pin_record"));
                return *result;
            };
            salt = decode(*saltText);
            verifier = decode(*verifierText);
            if (salt.size() != kSaltBytes || verifier.size() != kVerifierBytes)
                throw CodedError(QStringLiteral("invalid_pin_record"));
        }
    } catch (...) {
        bad = true;
    }
    if (!self)
        co_return;
    // A failed reading counts as an existing PIN. If preference() throws, exists is still false,
    // yet hasPin_ and corrupt_ both become true, so createPin() refuses and the lock stays shut.
    hasPin_ = exists || bad;
    corrupt_ = bad;
    if (!bad) {
        salt_ = salt;
        verifier_ = verifier;
    }
    // Set before the signals, so listeners and the coroutines resumed from ready() find the
    // finished state. Unlike changed, loadFinished is sent after dispose() as well, because
    // ready() may still be waiting for it.
    loaded_ = true;
    notifyChanged();
    emit loadFinished();
}

QCoro::Task<> ParentalControl::save(QString pin)
{
    QPointer<ParentalControl> self(this);
    LibraryStore* store = store_;
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw CodedError(QStringLiteral("random_failed"));
    const QByteArray verifier = co_await deriveOffThread(pin, salt);
    Json record = Json::object();
    record["salt"] = salt.toBase64().toStdString();
    record["verifier"] = verifier.toBase64().toStdString();
    const QString sealed = co_await store->vault().seal(toQString(record.dump()), QString::fromLatin1(kPinKey));
    const QString attempts = attemptsText(0, 0);
    // Both rows go in one transaction, so a new PIN is never stored beside the failures or
    // lock-out of the old one.
    auto job = [sealed, attempts](SqlConnection& c) {
        SqlTransactionGuard transaction(c);
        const char* sql = "INSERT INTO preferences VALUES(?,?) ON CONFLICT(key) DO UPDATE SET value=excluded.value";
        c.prepare(sql).bindAll(QString::fromLatin1(kPinKey), sealed).exec();
        c.prepare(sql).bindAll(QString::fromLatin1(kAttemptsKey), attempts).exec();
        transaction.commit();
    };
    co_await store->database().run(std::move(job));
    if (!self)
        co_return;
    // Memory follows the committed write; when sealing or writing throws, the earlier PIN stays in
    // force.
    salt_ = salt;
    verifier_ = verifier;
    hasPin_ = true;
    lock();
}

QCoro::Task<> ParentalControl::writeAttempts(int failures, qint64 until)
{
    co_await store_->setPreference(QString::fromLatin1(kAttemptsKey), attemptsText(failures, until));
}

QCoro::Task<> ParentalControl::createPin(QString pin)
{
    QPointer<ParentalControl> self(this);
    co_await ready();
    if (!self || disposed_ || hasPin_ || corrupt_ || busy_ || !validPin(pin))
        setupUnavailable();
    // Held across the save and released on success and failure alike, which is why the exception
    // is stored first and rethrown last.
    busy_ = true;
    std::exception_ptr failure;
    try {
        co_await save(pin);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        busy_ = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<ParentalControl::PinResult> ParentalControl::verify(QString pin, bool unlock, std::function<bool()> isCurrent)
{
    QPointer<ParentalControl> self(this);
    // Taken before the first wait, so a lock() during loading also makes this check out of date.
    const int generation = generation_;
    co_await ready();
    if (!self || !hasPin_ || corrupt_ || busy_)
        co_return Unavailable;
    // A malformed PIN returns before the attempts record is touched and costs no attempt.
    if (!validPin(pin))
        co_return Invalid;
    busy_ = true;
    PinResult result = Unavailable;
    try {
        const std::optional<QString> stored = co_await store_->preference(QString::fromLatin1(kAttemptsKey));
        if (!self)
            co_return Unavailable;
        Json record = Json::object();
        if (stored) {
            const std::optional<Json> parsed = parseJson(stored->toUtf8());
            if (!parsed || !parsed->is_object())
                throw CodedError(QStringLiteral("invalid_attempts_record"));
            record = *parsed;
        }
        const qint64 until = attemptsNumber(record, "until");
        const qint64 failures = attemptsNumber(record, "failures");
        // During a lock-out nothing is derived or written, so further tries neither count nor
        // extend it.
        if (clock_->nowMs() < until) {
            result = Locked;
        } else {
            const QByteArray derived = co_await deriveOffThread(pin, salt_);
            if (!self)
                co_return Unavailable;
            if (!sameBytes(derived, verifier_)) {
                // A positive until that has been reached is a finished lock-out, and counting
                // starts over. Otherwise the stored 5 would become 6 and lock again at the first
                // mistake. With failures 4 and until 0, the count becomes 5 and the result is
                // Locked.
                const qint64 soFar = until > 0 ? 0 : failures;
                const int count = int(soFar + 1);
                const bool lockOut = count >= kMaxFailures;
                const qint64 newUntil = lockOut ? clock_->nowMs() + kLockoutMs : 0;
                co_await writeAttempts(count, newUntil);
                result = lockOut ? Locked : Wrong;
            } else {
                co_await writeAttempts(0, 0);
                if (!self)
                    co_return Unavailable;
                // The count is already reset at this point, since the PIN was right; only the
                // success is withheld from a caller that has moved on.
                const bool current = generation == generation_ && !disposed_ && (!isCurrent || isCurrent());
                if (current) {
                    result = Success;
                    if (unlock) {
                        unlocked_ = true;
                        notifyChanged();
                    }
                } else {
                    result = Unavailable;
                }
            }
        }
    } catch (...) {
        // An unreadable record or a failed write of the count ends here, so a correct PIN does not
        // unlock unless the count could be stored.
        result = Unavailable;
    }
    if (self)
        busy_ = false;
    co_return result;
}

QCoro::Task<ParentalControl::PinResult> ParentalControl::changePin(QString current, QString next)
{
    QPointer<ParentalControl> self(this);
    // Tested before the current PIN, so a malformed new one uses up no attempt.
    if (!validPin(next))
        co_return Invalid;
    const PinResult checked = co_await verify(current);
    if (checked != Success || !self)
        co_return self ? checked : Unavailable;
    try {
        co_await save(next);
    } catch (...) {
        co_return Unavailable;
    }
    co_return Success;
}

void ParentalControl::lock()
{
    ++generation_;
    unlocked_ = false;
    notifyChanged();
}

void ParentalControl::dispose()
{
    disposed_ = true;
    ++generation_;
    disconnect(this, &ParentalControl::changed, nullptr, nullptr);
}

namespace {

QCoro::Task<int> asInt(QCoro::Task<ParentalControl::PinResult> task) { co_return int(co_await std::move(task)); }

QCoro::Task<bool> createdOrNot(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

}  // namespace

QCoro::QmlTask ParentalControl::verifyPin(const QString& pin, bool unlock, const QJSValue& isCurrent)
{
    std::function<bool()> test;
    // Without a callable the test stays empty, which verify() takes as still current.
    if (isCurrent.isCallable()) {
        QJSValue fn = isCurrent;
        test = [fn]() mutable { return fn.call().toBool(); };
    }
    return asInt(verify(pin, unlock, std::move(test)));
}

QCoro::QmlTask ParentalControl::changePinFor(const QString& current, const QString& next)
{
    return asInt(changePin(current, next));
}

QCoro::QmlTask ParentalControl::createFirstPin(const QString& pin) { return createdOrNot(createPin(pin)); }

}  // namespace nuvaro
