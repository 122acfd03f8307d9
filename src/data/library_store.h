#pragma once
// The one facade over the library database. Every operation is asynchronous: its statements
// run one at a time on the database's background connection, and unsealing of the rows it
// reads runs there too, so the interface thread never waits for SQLite or the cipher.

#include "base/clock.h"
#include "data/library_database.h"
#include "data/library_queries.h"
#include "data/library_records.h"
#include "base/pull_source.h"
#include "data/secret_vault.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace nuvaro {

// Named parameters of LibraryStore::channels (use designated initialisers).
struct ChannelQuery {
    std::optional<QString> channelId = std::nullopt;
    bool favorites = false;
    std::optional<QString> group = std::nullopt;
    QStringList groupOrder = {};
    bool includeAdult = false;
    std::optional<QString> kind = std::nullopt;
    int limit = 100;
    std::optional<QString> liveCountry = std::nullopt;
    int offset = 0;
    bool recent = false;
    QString search = {};
    std::optional<QString> sourceId = std::nullopt;
};

class LibraryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int historyRevision READ historyRevision NOTIFY historyRevisionChanged)
public:
    struct OpenOptions {
        // The key store of the vault; null: the process-wide vault over the platform's store.
        KeychainStore* keychain = nullptr;
        std::shared_ptr<Clock> clock;
    };

    // Opens library.sqlite in the data folder (NUVARO_DATA_DIR when set and not empty, else the
    // user's application data folder), then the vault. The database file itself is opened,
    // created or upgraded by the first statement (count, as start-up runs it).
    static QCoro::Task<std::unique_ptr<LibraryStore>> open();
    static QCoro::Task<std::unique_ptr<LibraryStore>> open(OpenOptions options);
    // The data folder as open() finds it ("" when the platform gives none).
    static QString dataFolder();

    LibraryStore(std::unique_ptr<LibraryDatabase> database, std::shared_ptr<SecretVault> vault,
                 std::shared_ptr<Clock> clock = nullptr);
    ~LibraryStore() override;

    LibraryDatabase& database() { return *database_; }
    SecretVault& vault() { return *vault_; }
    const std::shared_ptr<SecretVault>& sharedVault() const { return vault_; }
    Clock& clock() const { return *clock_; }
    int activeReaders() const { return activeReaders_; }
    int historyRevision() const { return historyRevision_; }

    // Runs the body with activeReaders one higher (a running bulk replacement waits between its
    // steps meanwhile). The body's failure passes on; the count is restored either way.
    // The reads (preference, sources, count, the entry and group queries, the series history)
    // do not wait for a first import's one transaction: meanwhile they answer from what was
    // committed before it, on a read-only connection of their own.
    template <typename F>
    auto priority(F body) -> std::invoke_result_t<F&>
    {
        ++activeReaders_;
        ReaderCount guard{activeReaders_};
        co_return co_await body();
    }

    QCoro::Task<std::optional<QString>> preference(QString key);
    QCoro::Task<> setPreference(QString key, QString value);
    QCoro::Task<QList<Source>> sources();
    QCoro::Task<qint64> count();
    QCoro::Task<> remove(QString sourceId);
    QCoro::Task<> resetLibrary();
    QCoro::Task<bool> secretsReadable();

    QCoro::Task<QList<LibraryChannel>> channels(ChannelQuery query = {});
    QCoro::Task<QStringList> groups(std::optional<QString> kind = std::nullopt);
    QCoro::Task<QMap<QString, qint64>> categoryUsage(std::optional<QString> kind = std::nullopt);
    // The pinned group names of a kind ("live", "vod", "series", "other"), in stored order.
    QCoro::Task<QStringList> pinnedCategories(QString kind);
    QCoro::Task<> savePinnedCategories(QString kind, QStringList names);

    // The SELECT and its bound values that channels() runs, for the given adult groups.
    struct BuiltQuery {
        QString sql;
        QList<QVariant> values;
    };
    static BuiltQuery buildChannelQuery(const ChannelQuery& query, const QStringList& adultGroups);
    // The entry of one row of "SELECT * FROM channels" (unsealed with the vault).
    static LibraryChannel readChannel(const SqlStatement& row, const SecretVault& vault);
    // The JSON text of an entry's channel secret record.
    static std::string secretRecord(const LibraryChannel& channel);

    // Bulk replacement: stores the entries of a freshly read source in place of the ones it had.
    // Replacements run one at a time in call order; each caller gets its own failure
    // ("cancelled_import", "empty_playlist", or that of the stream, the sealing or the database).
    // Stored entries of a kept kind stay when the new list lacks them. The stream is pulled on a
    // worker thread (its records sealed on a few more), no faster than its entries are staged.
    // isCurrent is asked from those threads too (after each entry pulled, before each run
    // sealed), so it must be thread-safe; it is also asked every kYieldStepMs while the
    // replacement waits for the stream, so that a stalled download is stopped at once: on a
    // failure or a cancellation the stream is cancelled first, then its threads are waited for.
    using EntryStream = PullSource<LibraryChannel>;
    QCoro::Task<> replace(Source source, std::shared_ptr<EntryStream> entries, std::function<bool()> isCurrent = {},
                          QSet<QString> keptKinds = {});

    QCoro::Task<> favorite(QString id, bool value);
    QCoro::Task<> progress(QString id, qint64 positionMs, std::optional<QString> seriesId, QString sourceId);
    QCoro::Task<QMap<QString, qint64>> episodePositions(QString sourceId);
    QCoro::Task<> tagEpisodes(QString sourceId, QString seriesId, QStringList ids);
    QCoro::Task<QList<LibraryChannel>> recentSeries();
    QCoro::Task<QList<LibraryChannel>> withSeriesHistory(QList<LibraryChannel> entries);
    QCoro::Task<> clearHistory();
    QCoro::Task<> cacheMediaMetadata(LibraryChannel entry, MediaMetadata metadata);

    QCoro::Task<QList<DirtyChange>> dirty(QString kind);
    QCoro::Task<bool> applyRemote(QString id, QString kind, QString sourceId, qint64 changedMs,
                                  std::optional<bool> favorite = std::nullopt,
                                  std::optional<qint64> positionMs = std::nullopt);
    QCoro::Task<> pruneDirty();
    QCoro::Task<std::optional<QString>> syncState();
    QCoro::Task<> clearSyncState();

    // Milliseconds between the checks of a waiting replacement, and the most it waits each time.
    static constexpr int kYieldStepMs = 40;
    static constexpr qint64 kYieldLimitMs = 30'000;

signals:
    void historyRevisionChanged(int revision);

protected:
    void bumpHistoryRevision();

private:
    struct WriteTurn;
    QCoro::Task<> replaceBody(Source source, std::shared_ptr<EntryStream> entries, std::function<bool()> isCurrent,
                              QSet<QString> keptKinds);
    QCoro::Task<> yieldToReaders();
    QCoro::Task<> refreshStatistics();
    static void markDirty(SqlConnection& c, const QString& id, const char* kind, qint64 changedMs);
    static QList<std::pair<QString, qint64>> seriesHistory(SqlConnection& c, int limit);

    // On the database thread, or on the read-only connection's (each has a cache of its own).
    struct QueryCache;
    QueryCache& queryCache(SqlConnection& c);
    QStringList adultGroups(SqlConnection& c, const std::optional<QString>& kind);
    QStringList cachedGroups(SqlConnection& c, const std::optional<QString>& kind);
    QMap<QString, qint64> cachedUsage(SqlConnection& c, const std::optional<QString>& kind);
    // A read job: on the read-only connection it first takes the committed version that its
    // cache answers for (before its snapshot begins).
    template <typename F>
    auto readJob(F job)
    {
        return database_->read([this, job = std::move(job)](SqlConnection& c) mutable {
            if (database_->isReadConnection(c))
                readVersion_ = database_->committedChannelsVersion();
            return job(c);
        });
    }
    QList<LibraryChannel> queryChannels(SqlConnection& c, const ChannelQuery& query);

    struct ReaderCount {
        int& n;
        ~ReaderCount() { --n; }
    };

    std::unique_ptr<LibraryDatabase> database_;
    std::shared_ptr<SecretVault> vault_;
    std::shared_ptr<Clock> clock_;
    // What the group and usage queries yielded per kind, until the next write to channels.
    struct QueryCache {
        quint64 version = ~quint64(0);
        QMap<QString, QStringList> groups;
        QMap<QString, QStringList> adult;
        QMap<QString, QMap<QString, qint64>> usage;
        library_query::SwedishMainRows swedishMain;
    };
    QueryCache queryCache_;  // database thread only
    // The read-only connection's, for the committed version its current job took.
    QueryCache readCache_;
    quint64 readVersion_ = 0;  // read thread only
    int activeReaders_ = 0;
    bool writing_ = false;
    std::deque<std::coroutine_handle<>> writeQueue_;
    int historyRevision_ = 0;
};

}  // namespace nuvaro

Q_DECLARE_METATYPE(nuvaro::ChannelQuery)
