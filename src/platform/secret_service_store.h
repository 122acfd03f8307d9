#pragma once
// The protected key store on this desktop: named text items in the user's Secret Service
// collections (gnome-keyring, KWallet…) through libsecret.
//
// An item is looked up in every collection, the default one first, so that a user who changes the
// default keyring keeps the items of the old one; an item is replaced where it lies, and a new one
// goes to the default collection.
//
// The calls block on D-Bus: run them on a worker thread. An item in a locked collection, a locked
// default collection, a service that cannot be reached and any failing call throw KeyStoreError;
// read answers "no item" only when no collection holds an item of that name and the default
// collection is unlocked.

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
    // Removes the item from every collection; nothing when there is none.
    void remove(const QString& name);
};

}  // namespace nuvaro::platform
