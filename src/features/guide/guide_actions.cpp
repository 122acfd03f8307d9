/*
 * Answers whether a programme can still be played from the archive, fetches its playable entry and
 * refreshes the guide from the stored sources. Each network action makes its own client or
 * importer and closes it before it ends, so the calls share no state.
 */
#include "features/guide/guide_actions.h"

#include "base/http_client.h"
#include "data/catchup.h"
#include "data/epg_auto_update.h"
#include "data/epg_store.h"
#include "data/library_store.h"
#include "data/playlist_importer.h"

#include <QDir>
#include <QPointer>

namespace nuvaro::guide_actions {

bool archiveCovers(const std::optional<QString>& ref, qint64 startMs, qint64 nowMs)
{
    const std::optional<CatchupInfo> info = CatchupInfo::fromRef(ref);
    return info && info->covers(QDateTime::fromMSecsSinceEpoch(startMs, Qt::UTC), QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC));
}

QCoro::Task<std::optional<LibraryChannel>> archiveEntry(LibraryChannel channel, Source source, QDateTime start,
                                                        QDateTime stop, QString title, std::shared_ptr<Clock> clock)
{
    auto http = std::make_shared<HttpClient>();
    Catchup catchup(http, std::move(clock));
    std::optional<LibraryChannel> entry;
    try {
        entry = co_await catchup.playable(std::move(channel), std::move(source), start, stop, std::move(title));
    } catch (...) {
        // A failure of any kind becomes "nothing to play"; the caller sees no exception.
        entry.reset();
    }
    // The client only asked the server for its clock; it closes with the answer.
    http->close();
    co_return entry;
}

QCoro::Task<> updateGuide(LibraryStore* store, std::shared_ptr<EpgStore> epg)
{
    // The importer needs a living store, so a null store or guide ends here with "no_store" before
    // anything is built.
    QPointer<LibraryStore> library(store);
    if (!library || !epg)
        throw CodedError(QStringLiteral("no_store"));
    auto importer = std::make_unique<PlaylistImporter>(library.data());
    std::exception_ptr failure;
    try {
        EpgAutoUpdate update(*importer, *epg, QDir::tempPath());
        QList<Source> sources = co_await library->sources();
        co_await update.refresh(std::move(sources));
    } catch (...) {
        // The exception is kept, not passed on at once, so that close() below runs after success
        // and failure alike; it is then rethrown unchanged.
        failure = std::current_exception();
    }
    importer->close();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace nuvaro::guide_actions
