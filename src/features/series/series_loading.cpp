/*
 * Makes and closes the importer behind plain functions, so callers need just its forward
 * declaration.
 */
#include "features/series/series_loading.h"

#include "data/playlist_importer.h"

namespace nuvaro {

std::shared_ptr<PlaylistImporter> newSeriesImporter(LibraryStore* store)
{
    return std::make_shared<PlaylistImporter>(store);
}

void closeSeriesImporter(PlaylistImporter& importer) { importer.close(); }

}  // namespace nuvaro
