/*
 * Imports synchronously: the importer is a local that lives until runTask() returns.
 */
#include "support/import_fixtures.h"

#include "data/playlist_importer.h"
#include "support/test_env.h"

namespace nuvaro::test {

void importSource(LibraryStore& store, const Source& source)
{
    PlaylistImporter importer(&store);
    runTask(importer.import(source));
}

}  // namespace nuvaro::test
