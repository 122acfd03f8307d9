#include "cloud/install_id.h"

#include "base/sha256.h"
#include "cloud/background.h"
#include "cloud/cloud_client.h"
#include "cloud/device_link.h"
#include "data/keychain_store.h"

#include <QCoroSignal>
#include <QTimer>

namespace nuvaro {

namespace {

// The 3 s limit, kept to the millisecond (a coarse timer may fire late by a twentieth).
QCoro::Task<> timeLimit(int ms)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(ms);
    co_await qCoro(&timer, &QTimer::timeout);
}

}  // namespace

QCoro::Task<QString> InstallId::raw(KeychainStore& store)
{
    auto turn = co_await identityTurns().take();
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
    std::optional<QString> id;
    try {
        // A store slower than the limit goes on by itself; what it finds later is dropped.
        auto raced = firstOrNone(raw(store_), timeLimit(kTimeLimitMs), "install id");
        id = co_await std::move(raced);
    } catch (...) {
        id.reset();
    }
    if (!id || id->isEmpty())
        co_return std::nullopt;
    co_return sha256Hex(QStringLiteral("nuvaro-install:") + *id);
}

std::function<QCoro::Task<std::optional<QString>>()> installIdHashOf(KeychainStore& store)
{
    KeychainStore* s = &store;
    return [s]() { return InstallId(*s).hash(); };
}

}  // namespace nuvaro
