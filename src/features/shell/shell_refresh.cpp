// The refresh of the online playlists. Kept apart from the rest of the shell's state: the HTTP
// client's header type and the player's share a name.

#include "base/errors.h"
#include "cloud/cloud_controller.h"
#include "data/library_store.h"
#include "data/playlist_importer.h"
#include "features/shell/shell_state.h"
#include "features/app/app_state.h"
#include "features/ui/navigator.h"

namespace nuvaro {

QCoro::Task<> ShellState::refreshPlaylists()
{
    ShellTaskCount counted(this);
    // A second call while refreshing_ is set, or while the cloud is busy, ends here without a
    // message. The flag is set below before the first co_await, so two calls cannot both get past
    // this test.
    if (refreshing_ || !store_ || cloudBusy())
        co_return;
    QPointer<ShellState> self(this);
    LibraryStore* store = store_;
    refreshing_ = true;
    emit changed();
    auto importer = std::make_shared<PlaylistImporter>(store);
    int failures = 0;
    bool done = false;
    bool failed = false;
    try {
        // A linked account's playlists come with its sync (the "cloud-" sources are skipped below).
        QPointer<CloudController> cloud = cloud_;
        if (cloud && cloud->phase() == CloudController::Phase::Linked) {
            co_await cloud->sync();
            // The controller can be destroyed while its sync is awaited, so the guarded pointer is
            // tested again before it is read.
            if (cloud) {
                if (cloud->code())
                    ++failures;
                else if (const std::optional<SyncResult> last = cloud->lastResult())
                    failures += last->failed;
            }
            done = true;
        }
        const QList<Source> sources = co_await store->sources();
        for (const Source& source : sources) {
            // Tested between imports: once the shell is disposed the loop ends, but an import
            // already being awaited is not cut short here.
            if (!self || !shown_)
                break;
            const std::optional<QString> type = stringMember(source.config, "type");
            if (source.id.startsWith(QLatin1String("cloud-")) || type == QLatin1String("file"))
                continue;
            done = true;
            try {
                auto running = importer->import(source);
                co_await running;
            } catch (...) {
                // A source that throws is counted and the loop goes on: with one failure among
                // three sources the other two are still tried, and the message is refreshError.
                ++failures;
            }
        }
        if (self && shown_) {
            co_await reload();
            // done is still false when no account is linked and the loop skipped what it found,
            // for example a lone source of type file; that gives refreshNothing.
            if (self && shown_)
                message(text(!done ? "refreshNothing" : failures == 0 ? "refreshComplete" : "refreshError"));
        }
    } catch (...) {
        failed = true;
    }
    if (failed && self && shown_)
        message(text("refreshError"));
    importer->close();
    if (self && shown_) {
        refreshing_ = false;
        emit changed();
    }
}

}  // namespace nuvaro
