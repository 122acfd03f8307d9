#include "cloud/device_link.h"

#include "data/keychain_store.h"

namespace nuvaro {

SerialChain& identityTurns()
{
    static SerialChain turns;
    return turns;
}

QCoro::Task<std::optional<StoredLink>> DeviceLink::load() const
{
    KeychainStore& store = store_;  // the link may be a temporary: nothing of it is used after a wait
    auto turn = co_await identityTurns().take();
    const auto token = co_await store.read(QString::fromLatin1(kTokenItem));
    const auto id = co_await store.read(QString::fromLatin1(kIdItem));
    if (!token || !id || token->isEmpty() || id->isEmpty())
        co_return std::nullopt;
    co_return StoredLink{*id, *token};
}

QCoro::Task<> DeviceLink::save(QString deviceId, QString deviceToken) const
{
    KeychainStore& store = store_;  // the link may be a temporary: nothing of it is used after a wait
    auto turn = co_await identityTurns().take();
    co_await store.write(QString::fromLatin1(kTokenItem), deviceToken);
    co_await store.write(QString::fromLatin1(kIdItem), deviceId);
}

QCoro::Task<> DeviceLink::clear() const
{
    KeychainStore& store = store_;  // the link may be a temporary: nothing of it is used after a wait
    auto turn = co_await identityTurns().take();
    co_await store.remove(QString::fromLatin1(kTokenItem));
    co_await store.remove(QString::fromLatin1(kIdItem));
}

QCoro::Task<QString> pairingPlatform() { co_return QStringLiteral("web"); }

}  // namespace nuvaro
