#include "cloud/install_id.h"

#include "base/sha256.h"
#include "cloud/cloud_client.h"
#include "cloud/device_link.h"
#include "data/keychain_store.h"

#include <QTimer>
#include <coroutine>
#include <memory>

namespace nuvaro {

namespace {

// The id or its absence, whichever of the store and the time limit comes first.
struct RawWait {
    bool settled = false;
    std::optional<QString> id;
    std::coroutine_handle<> waiter;

    void settle(std::optional<QString> value)
    {
        if (settled)
            return;
        settled = true;
        id = std::move(value);
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

struct RawAwaiter {
    std::shared_ptr<RawWait> wait;
    bool await_ready() const { return wait->settled; }
    void await_suspend(std::coroutine_handle<> h) { wait->waiter = h; }
    std::optional<QString> await_resume() { return wait->id; }
};

// Settles the wait with no id when the limit passes first.
void settleAfter(const std::shared_ptr<RawWait>& wait, int ms)
{
    QTimer::singleShot(ms, Qt::PreciseTimer, [wait]() { wait->settle(std::nullopt); });
}

QCoro::Task<> fetchInto(QCoro::Task<QString> raw, std::shared_ptr<RawWait> wait)
{
    std::optional<QString> id;
    try {
        id = co_await std::move(raw);
    } catch (...) {
    }
    wait->settle(std::move(id));
}

}  // namespace

QCoro::Task<QString> InstallId::raw(KeychainStore& store)
{
    auto turn = co_await IdentityTurns::instance().take();
    const QString item = QString::fromLatin1(kItem);
    const auto stored = co_await store.read(item);
    if (stored && stored->size() >= 32)
        co_return *stored;
    const QString id = randomHex();
    co_await store.write(item, id);
    co_return id;
}

QCoro::Task<std::optional<QString>> InstallId::hash() const
{
    auto wait = std::make_shared<RawWait>();
    auto running = fetchInto(raw(store_), wait);  // goes on by itself when the time limit passes first
    settleAfter(wait, kTimeLimitMs);
    RawAwaiter settled{wait};
    const std::optional<QString> id = co_await settled;
    if (!id || id->isEmpty())
        co_return std::nullopt;
    co_return sha256Hex(QStringLiteral("nuvaro-install:") + *id);
}

}  // namespace nuvaro
