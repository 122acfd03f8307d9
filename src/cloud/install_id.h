#pragma once
// A random id of this installation, kept in the protected key store and created on first need.
// Only its hash ever leaves the device (sent when pairing begins). Concurrent first uses in this
// program are serialised, so they agree on one id.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace nuvaro {

class KeychainStore;

class InstallId {
public:
    static constexpr const char* kItem = "nuvaro.install.v1";
    static constexpr int kTimeLimitMs = 3000;

    explicit InstallId(KeychainStore& store) : store_(store) {}

    // sha256Hex of "nuvaro-install:" + the stored id, or nothing when the store fails or does not
    // answer within 3 s. Never fails. The InstallId may go before the hash completes; the store
    // must not.
    QCoro::Task<std::optional<QString>> hash() const;

private:
    // The stored id when it has at least 32 characters; otherwise a fresh one of 64 lower-case
    // hex digits from 32 secure random bytes, stored first.
    static QCoro::Task<QString> raw(KeychainStore& store);

    KeychainStore& store_;
};

// The hash operation a cloud client sends when pairing begins, over the given store (which
// must outlive the client).
std::function<QCoro::Task<std::optional<QString>>()> installIdHashOf(KeychainStore& store);

}  // namespace nuvaro
