#pragma once
// The playlist importer of one series load, kept apart from the player's headers (the importer's
// HTTP types and the player's share names).

#include <memory>

namespace nuvaro {

class LibraryStore;
class PlaylistImporter;

// A new importer on the store: its HTTP client is the one the load uses.
std::shared_ptr<PlaylistImporter> newSeriesImporter(LibraryStore* store);
// Closes the importer's HTTP client, cancelling anything still running on it.
void closeSeriesImporter(PlaylistImporter& importer);

}  // namespace nuvaro
