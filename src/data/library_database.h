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

private:
    static void createSyncTables(SqlConnection& c);
    static void createEpisodeProgress(SqlConnection& c);
};

}  // namespace nuvaro
