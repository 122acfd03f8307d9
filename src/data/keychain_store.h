#pragma once
// Named text items in the user's protected key store. The vault keeps its key here, the cloud
// link its device token and ids. Failures of the store reach the caller; nothing is caught.

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace nuvaro {

class KeychainStore {
public:
    virtual ~KeychainStore() = default;
    // The item's text, or nothing when the store answered that there is no such item.
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    // Stores the text under the name, replacing an earlier value.
    virtual QCoro::Task<> write(QString name, QString text) = 0;
    // Removes the item; completes also when there was none.
    virtual QCoro::Task<> remove(QString name) = 0;

    // The store of this desktop (the platform's protected key store service). Its operations
    // fail with "keychain_unavailable" when the runner registered no such service.
    static KeychainStore& platform();
};

// Items in memory, for tests; setFailure makes every operation fail with that code.
class MemoryKeychainStore : public KeychainStore {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<> write(QString name, QString text) override;
    QCoro::Task<> remove(QString name) override;

    void setFailure(std::optional<QString> code);
    // Each answer comes after this many milliseconds (as a real store's would).
    void setDelayMs(int ms);
    std::optional<QString> item(const QString& name) const;
    void setItem(const QString& name, const QString& text);
    int reads() const;
    int writes() const;

private:
    void failIfSet() const;
    mutable std::mutex mutex_;
    QMap<QString, QString> items_;
    std::optional<QString> failure_;
    int reads_ = 0;
    int writes_ = 0;
    int delayMs_ = 0;
};

}  // namespace nuvaro
