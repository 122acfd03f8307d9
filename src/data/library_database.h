#pragma once
// The library database: library.sqlite at schema version 6, with its creation and the upgrade
// steps from versions 1 to 5. The guide tables live in the same file (created by the guide store).

#include "data/sql_database.h"

namespace nuvaro {

class LibraryDatabase : public SqlDatabase {
public:
    static constexpr int kSchemaVersion = 6;
    explicit LibraryDatabase(const QString& path);

    static void create(SqlConnection& c);
    static void upgrade(SqlConnection& c, int from);
    static void beforeOpen(SqlConnection& c);

    // Grows whenever a row of channels is written or deleted on this connection (also through
    // the cascade from sources), and at every rollback. Read and changed on the database thread only.
    quint64 channelsVersion() const { return channelsVersion_; }
    // For deletions that SQLite performs without visiting rows ("DELETE FROM channels").
    void channelsChanged() { ++channelsVersion_; }
    // channelsVersion as of the last job that ended outside a transaction: what the read-only
    // connection can see. Taken before a read begins, it is never newer than what that read sees.
    quint64 committedChannelsVersion() const { return committedChannelsVersion_.load(); }

protected:
    void jobEnded(SqlConnection& c) override;

private:
    static void onRowChange(void* self, int op, const char* database, const char* table, long long rowid);
    static void onRollback(void* self);
    quint64 channelsVersion_ = 0;
    std::atomic<quint64> committedChannelsVersion_{0};
    static void createSyncTables(SqlConnection& c);
    static void createKindGroupIndex(SqlConnection& c);
    static void createEpisodeProgress(SqlConnection& c);
};

}  // namespace nuvaro
