#pragma once
// Imports a source into a store through the real importer, for tests whose own headers cannot
// include the importer's (the player's header names its header type the same way).

#include "data/library_records.h"

namespace nuvaro {
class LibraryStore;
}

namespace nuvaro::test {

// Runs the importer on the source to its end; throws what the import throws.
void importSource(LibraryStore& store, const Source& source);

}  // namespace nuvaro::test
