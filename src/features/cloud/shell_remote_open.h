#pragma once
// A remote command's opening of an entry in the shell, kept apart from the cloud headers (the
// player's and the HTTP client's header types share a name).

#include "data/library_records.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>

namespace nuvaro {

class ShellState;

// True once the player opened the entry; false when the shell has gone.
QCoro::Task<bool> shellOpenRemote(QPointer<ShellState> shell, LibraryChannel entry, std::function<bool()> stillWanted);

}  // namespace nuvaro
