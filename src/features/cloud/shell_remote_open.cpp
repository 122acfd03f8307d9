/*
 * Passes a remote command's entry on to the shell's opening(), and answers false at once when the
 * shell is gone, not shown or has no opening().
 */
#include "features/cloud/shell_remote_open.h"

#include "features/shell/opening_content.h"
#include "features/shell/shell_state.h"

namespace nuvaro {

QCoro::Task<bool> shellOpenRemote(QPointer<ShellState> shell, LibraryChannel entry, std::function<bool()> stillWanted)
{
    if (!shell || !shell->shown() || !shell->opening())
        co_return false;
    co_return co_await shell->opening()->openRemote(std::move(entry), std::move(stillWanted));
}

}  // namespace nuvaro
