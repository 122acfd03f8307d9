/*
 * Forwards the player's preference and progress calls to the LibraryStore, moving the strings
 * along. Nothing is cached or changed on the way, so results and failures are those of the store.
 */
#include "features/player/player_store.h"

#include "data/library_store.h"

namespace nuvaro {

QCoro::Task<std::optional<QString>> LibraryPlayerStore::preference(QString key) { return store_.preference(std::move(key)); }

QCoro::Task<> LibraryPlayerStore::setPreference(QString key, QString value)
{
    return store_.setPreference(std::move(key), std::move(value));
}

QCoro::Task<> LibraryPlayerStore::progress(QString id, qint64 positionMs, std::optional<QString> seriesId,
                                           QString sourceId)
{
    return store_.progress(std::move(id), positionMs, std::move(seriesId), std::move(sourceId));
}

}  // namespace nuvaro
