#pragma once
// The protected key store on this desktop: named text items in the user's default Secret
// Service collection (gnome-keyring, KWallet…) through libsecret.
//
// The calls block on D-Bus: run them on a worker thread. A locked collection, a service that
// cannot be reached and any failing call throw KeyStoreError; read answers "no item" only when
// the unlocked default collection holds no item of that name.

#include <QObject>
#include <QString>
#include <optional>
#include <stdexcept>

namespace nuvaro::platform {

class KeyStoreError : public std::runtime_error {
public:
    // code: "keychain_locked", "keychain_unavailable" or "keychain_failed"
    explicit KeyStoreError(const char* code) : std::runtime_error(code) {}
    const char* code() const noexcept { return what(); }
};

class SecretServiceStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QString> read(const QString& name);
    // Stores the text under the name, replacing an earlier value.
    void write(const QString& name, const QString& text);
    // Removes the item; nothing when there is none.
    void remove(const QString& name);
};

}  // namespace nuvaro::platform
