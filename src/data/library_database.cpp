#include "data/library_database.h"

#include "data/library_queries.h"

#include <cstring>
#include <sqlite3.h>

namespace nuvaro {

LibraryDatabase::LibraryDatabase(const QString& path)
    : SqlDatabase(path, SqlSchema{kSchemaVersion, &LibraryDatabase::create, &LibraryDatabase::upgrade,
                                  [this](SqlConnection& c) {
                                      beforeOpen(c);
                                      registerLibraryQueryFunctions(c);
                                      sqlite3_update_hook(c.handle(), &LibraryDatabase::onRowChange, this);
                                      sqlite3_rollback_hook(c.handle(), &LibraryDatabase::onRollback, this);
                                  },
                                  [](SqlConnection& c) { registerLibraryQueryFunctions(c); }})
{
}

void LibraryDatabase::jobEnded(SqlConnection& c)
{
    if (!c.inTransaction())
        committedChannelsVersion_.store(channelsVersion_);
}

void LibraryDatabase::onRowChange(void* self, int, const char*, const char* table, long long)
{
    if (std::strcmp(table, "channels") == 0)
        ++static_cast<LibraryDatabase*>(self)->channelsVersion_;
}

void LibraryDatabase::onRollback(void* self)
{
    // A rollback can take back rows written (and counted) before: what was read from them may
    // no longer hold.
    ++static_cast<LibraryDatabase*>(self)->channelsVersion_;
}

void LibraryDatabase::create(SqlConnection& c)
{
    c.exec("CREATE TABLE sources (id TEXT PRIMARY KEY, name TEXT NOT NULL, config TEXT NOT NULL)");
    c.exec("CREATE TABLE channels (id TEXT PRIMARY KEY, "
           "source_id TEXT NOT NULL REFERENCES sources(id) ON DELETE CASCADE, "
           "name TEXT NOT NULL, grp TEXT NOT NULL, tvg TEXT, secret TEXT NOT NULL, "
           "favorite INTEGER NOT NULL DEFAULT 0, position_ms INTEGER NOT NULL DEFAULT 0, "
           "seen_at INTEGER NOT NULL DEFAULT 0, kind TEXT NOT NULL DEFAULT 'live')");
    c.exec("CREATE INDEX channels_group ON channels(grp, name)");
    c.exec("CREATE INDEX channels_source ON channels(source_id)");
    c.exec("CREATE INDEX channels_favorite ON channels(favorite, name)");
    c.exec("CREATE INDEX channels_kind ON channels(kind, name)");
    createKindGroupIndex(c);
    c.exec("CREATE TABLE preferences (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    createSyncTables(c);
    createEpisodeProgress(c);
}

void LibraryDatabase::createKindGroupIndex(SqlConnection& c)
{
    // The groups of a kind (the category list, the adult test of every page) are read from this
    // index one group at a time, without reading the entries in between. It is on kind||'' so
    // that only statements that spell that out use it: for "kind=?" the kind index serves better.
    c.exec("CREATE INDEX IF NOT EXISTS channels_kind_group ON channels(kind||'', grp)");
}

void LibraryDatabase::createSyncTables(SqlConnection& c)
{
    c.exec("CREATE TABLE IF NOT EXISTS sync_dirty (channel_id TEXT NOT NULL, kind TEXT NOT NULL, "
           "changed_ms INTEGER NOT NULL, PRIMARY KEY(channel_id, kind))");
    c.exec("CREATE TABLE IF NOT EXISTS sync_state (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
}

void LibraryDatabase::createEpisodeProgress(SqlConnection& c)
{
    c.exec("CREATE TABLE IF NOT EXISTS episode_progress (id TEXT PRIMARY KEY, "
           "source_id TEXT NOT NULL REFERENCES sources(id) ON DELETE CASCADE, "
           "position_ms INTEGER NOT NULL DEFAULT 0, seen_at INTEGER NOT NULL DEFAULT 0, series_id TEXT)");
}

void LibraryDatabase::upgrade(SqlConnection& c, int from)
{
    if (from < 2) {
        c.exec("ALTER TABLE channels ADD COLUMN kind TEXT NOT NULL DEFAULT 'live'");
        c.exec("CREATE INDEX IF NOT EXISTS channels_kind ON channels(kind, name)");
    }
    if (from < 3)
        createSyncTables(c);
    if (from < 4)
        createEpisodeProgress(c);
    if (from < 5) {
        c.exec("UPDATE channels SET kind='series' WHERE kind='live' AND lower(grp) LIKE '%[series]%'");
        c.exec("UPDATE channels SET kind='vod' WHERE kind='live' AND lower(grp) LIKE '%[vod]%'");
    }
    if (from >= 4 && from < 6) {
        bool hasSeriesId = false;
        {
            SqlStatement info = c.prepare("PRAGMA table_info(episode_progress)");
            const int nameColumn = info.columnIndex("name");
            while (info.step())
                if (info.text(nameColumn) == QLatin1String("series_id"))
                    hasSeriesId = true;
        }
        if (!hasSeriesId)
            c.exec("ALTER TABLE episode_progress ADD COLUMN series_id TEXT");
    }
}

void LibraryDatabase::beforeOpen(SqlConnection& c)
{
    c.exec("PRAGMA foreign_keys = ON");
    // Files made before the index came keep their version: it is added on open (once; a
    // no-op after).
    createKindGroupIndex(c);
}

}  // namespace nuvaro
