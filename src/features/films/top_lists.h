#pragma once
// The Trakt top lists of the films and series shelves, apart from the Trakt headers.

namespace nuvaro {

// Starts the Trakt client and its top lists (the shell's start); never fails.
void startTopLists();
// The top row comes from Trakt: the Trakt preference is on and the top lists exist.
bool traktTopAvailable();

}  // namespace nuvaro
