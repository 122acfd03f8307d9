#pragma once
// A library store on a private data folder with an in-memory key store, and helpers that make
// and store entries directly (sealed as the store seals them).

#include "data/keychain_store.h"
#include "data/library_store.h"
#include "support/test_env.h"

#include <atomic>
#include <memory>
#include <vector>

namespace nuvaro::test {

LibraryChannel makeChannel(const QString& id, const QString& name, const QString& group,
                           const QString& kind = QStringLiteral("live"), const QString& sourceId = QStringLiteral("src"));
Source makeSource(const QString& id, const QString& name = QStringLiteral("Source"));

// A stream over a list of entries; optionally fails after `failAt` entries with that code.
class ListStream : public PullSource<LibraryChannel> {
public:
    explicit ListStream(QList<LibraryChannel> entries, int failAt = -1, QString failCode = QStringLiteral("download_failed"))
        : entries_(std::move(entries)), failAt_(failAt), failCode_(std::move(failCode))
    {
    }
    std::optional<LibraryChannel> next() override;
    void cancel() override { cancelled = true; }
    std::atomic<int> pulled{0};
    std::atomic<bool> cancelled{false};

private:
    QList<LibraryChannel> entries_;
    int failAt_;
    QString failCode_;
};

// n generated entries "<prefix><i>" of the source, spread over `groups` groups.
QList<LibraryChannel> generatedEntries(int n, const QString& sourceId, const QString& prefix = QStringLiteral("e"),
                                       int groups = 10);

class LibraryFixture {
public:
    explicit LibraryFixture(std::shared_ptr<Clock> clock = nullptr);
    ~LibraryFixture();

    LibraryStore& store() { return *store_; }
    MemoryKeychainStore& keychain() { return keychain_; }
    const TempDataDir& dataDir() const { return dir_; }
    QString databasePath() const { return dir_.filePath(QStringLiteral("library.sqlite")); }

    // Stores the source row (sealed config) and the entries, with their favourite, position and
    // history fields, in one transaction.
    void insert(const Source& source, const QList<LibraryChannel>& channels = {});
    void insertChannels(const QList<LibraryChannel>& channels);
    QList<LibraryChannel> channels(const ChannelQuery& query);
    QStringList ids(const ChannelQuery& query);
    // One value of a statement without parameters.
    qint64 scalar(const QString& sql);

    // Closes and reopens the store over the same folder and key store.
    void reopen();

private:
    TempDataDir dir_;
    MemoryKeychainStore keychain_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<LibraryStore> store_;
};

}  // namespace nuvaro::test
