#pragma once
// The device's link to a web account: the device id and device token that pairing produced,
// kept in the protected key store. Nothing is held in memory; every load reads the store again.
// Store failures reach the caller. Calls of every DeviceLink of the program run one at a time,
// so a save and a clear that overlap never leave half a link behind.

#include <QCoroTask>
#include <QString>
#include <optional>

#include "cloud/serial_chain.h"

namespace nuvaro {

class KeychainStore;

struct StoredLink {
    QString deviceId;
    QString deviceToken;
};

class DeviceLink {
public:
    static constexpr const char* kTokenItem = "nuvaro.device.token.v1";
    static constexpr const char* kIdItem = "nuvaro.device.id.v1";

    explicit DeviceLink(KeychainStore& store) : store_(store) {}

    // The stored pair, or nothing unless both items exist and neither is empty.
    QCoro::Task<std::optional<StoredLink>> load() const;
    // Writes the token item, then the id item.
    QCoro::Task<> save(QString deviceId, QString deviceToken) const;
    // Deletes the token item, then the id item.
    QCoro::Task<> clear() const;

private:
    KeychainStore& store_;
};

// The identity items' calls take turns, one at a time across the program (UI thread only):
//     auto turn = co_await identityTurns().take();   // released when `turn` goes
SerialChain& identityTurns();

// The platform word that pairing reports for this build: "web" (completes at once).
QCoro::Task<QString> pairingPlatform();

}  // namespace nuvaro
