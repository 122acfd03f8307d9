#pragma once
// Authenticated sealing of short texts, bound to a context text (AES-256-GCM, 12-byte random
// nonce, 16-byte tag; base64 of nonce ‖ cipher text ‖ tag, the context as associated data). The
// key lives in the protected key store under "nuvaro.local.v1"; there is one vault per process.

#include "data/keychain_store.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace nuvaro {

struct SealRecord {
    QString context;
    QString text;
};

class SecretVault {
public:
    static constexpr const char* kKeyItem = "nuvaro.local.v1";

    // key: the AES-256 key (any other length gives a vault whose every seal and unseal fails).
    explicit SecretVault(QByteArray key, bool backgroundBatches = true);
    ~SecretVault();

    // The process-wide vault over the platform's protected key store: the first call loads it
    // (creating the key when the store answered that there is none); every later call shares
    // that same pending or finished result, also a failure.
    static QCoro::Task<std::shared_ptr<SecretVault>> open();

    // Shares one load of the vault between its callers (the process-wide open uses one over the
    // platform store; tests make their own over an in-memory store).
    class Opener {
    public:
        explicit Opener(KeychainStore& keychain) : keychain_(keychain) {}
        QCoro::Task<std::shared_ptr<SecretVault>> open();

        struct State;

    private:
        KeychainStore& keychain_;
        std::mutex mutex_;
        std::shared_ptr<State> state_;
    };

    // Reads (or creates) the key item and builds a vault; no sharing.
    static QCoro::Task<std::shared_ptr<SecretVault>> load(KeychainStore& keychain);

    QCoro::Task<QString> seal(QString plain, QString context) const;
    QCoro::Task<QString> unseal(QString sealed, QString context) const;
    // Seals each record with its own nonce, in order; on a worker when backgroundBatches is set.
    QCoro::Task<QStringList> sealBatch(QList<SealRecord> records) const;

    // The same work on the calling thread (for code already off the interface thread). Both
    // are safe to call from several threads at once. Failures: "seal_failed", "unseal_failed".
    QString sealNow(const QString& plain, const QString& context) const;
    QString sealUtf8(const QByteArray& plainUtf8, const QByteArray& contextUtf8) const;
    QString unsealNow(const QString& sealed, const QString& context) const;
    QByteArray unsealUtf8(std::string_view sealedBase64, std::string_view contextUtf8) const;

    bool backgroundBatches() const { return backgroundBatches_; }

private:
    static QStringList sealEntries(const QByteArray& key, const QList<SealRecord>& records);

    QByteArray key_;
    bool backgroundBatches_;
    quint64 serial_;  // tells the per-thread cipher contexts which key they hold
};

}  // namespace nuvaro
