/*
 * Provides two key stores behind one coroutine interface: one passes each call to the platform
 * service on a worker, the other keeps its items in a map under a mutex. The platform store turns
 * a missing service and key-store errors into coded errors, which reach the awaiting caller. The
 * memory store can be given a delay and a failure, and counts its reads and writes.
 */
#include "data/keychain_store.h"

#include "base/async.h"
#include "base/errors.h"
#include "platform/platform_registry.h"
#include "platform/secret_service_store.h"

namespace nuvaro {

namespace {

// Runs the blocking key-store calls on a worker, off the calling thread.
class PlatformKeychainStore final : public KeychainStore {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        // The job holds its own copy of the name because it runs on another thread.
        auto job = [name]() -> std::optional<QString> {
            return guarded([&](platform::SecretServiceStore& s) { return s.read(name); });
        };
        co_return co_await runOnWorker(std::move(job));
    }
    QCoro::Task<> write(QString name, QString text) override
    {
        auto job = [name, text]() { guarded([&](platform::SecretServiceStore& s) { s.write(name, text); }); };
        co_await runOnWorker(std::move(job));
    }
    QCoro::Task<> remove(QString name) override
    {
        auto job = [name]() { guarded([&](platform::SecretServiceStore& s) { s.remove(name); }); };
        co_await runOnWorker(std::move(job));
    }

private:
    // Looks the service up on each call, inside the worker job. The deduced return type lets one
    // helper serve read, which yields a value, and write and remove, which yield none. Exceptions
    // other than KeyStoreError pass through unchanged.
    template <typename F>
    static auto guarded(F action) -> std::invoke_result_t<F&, platform::SecretServiceStore&>
    {
        auto* store = platform::PlatformRegistry::instance().get<platform::SecretServiceStore>(
            QString::fromLatin1(platform::service::protectedKeyStore));
        if (!store)
            throw CodedError(QStringLiteral("keychain_unavailable"));
        try {
            return action(*store);
        } catch (const platform::KeyStoreError& e) {
            throw CodedError(QString::fromLatin1(e.code()));
        }
    }
};

}  // namespace

KeychainStore& KeychainStore::platform()
{
    // Created on the first call and shared by all callers after that.
    static PlatformKeychainStore store;
    return store;
}

// The caller must already hold mutex_; it is not recursive, so locking here again would deadlock.
void MemoryKeychainStore::failIfSet() const
{
    if (failure_)
        throw CodedError(*failure_);
}

void MemoryKeychainStore::setDelayMs(int ms)
{
    std::lock_guard lock(mutex_);
    delayMs_ = ms;
}

QCoro::Task<std::optional<QString>> MemoryKeychainStore::read(QString name)
{
    // The wait comes before the lock, so the mutex is not held while the coroutine is suspended.
    if (delayMs_ > 0)
        co_await delay(delayMs_);
    std::lock_guard lock(mutex_);
    // Counted before the failure test, so a read that fails still counts.
    ++reads_;
    failIfSet();
    auto it = items_.constFind(name);
    co_return it == items_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> MemoryKeychainStore::write(QString name, QString text)
{
    if (delayMs_ > 0)
        co_await delay(delayMs_);
    std::lock_guard lock(mutex_);
    ++writes_;
    // Throws before the insert, so a failed write leaves the earlier value in place.
    failIfSet();
    items_.insert(name, text);
    co_return;
}

QCoro::Task<> MemoryKeychainStore::remove(QString name)
{
    std::lock_guard lock(mutex_);
    failIfSet();
    items_.remove(name);
    co_return;
}

// Passing nullopt lets later operations succeed again.
void MemoryKeychainStore::setFailure(std::optional<QString> code)
{
    std::lock_guard lock(mutex_);
    failure_ = std::move(code);
}

// Looks at the map directly: a set failure does not apply and the read is not counted.
std::optional<QString> MemoryKeychainStore::item(const QString& name) const
{
    std::lock_guard lock(mutex_);
    auto it = items_.constFind(name);
    return it == items_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

void MemoryKeychainStore::setItem(const QString& name, const QString& text)
{
    std::lock_guard lock(mutex_);
    items_.insert(name, text);
}

int MemoryKeychainStore::reads() const
{
    std::lock_guard lock(mutex_);
    return reads_;
}

int MemoryKeychainStore::writes() const
{
    std::lock_guard lock(mutex_);
    return writes_;
}

}  // namespace nuvaro
