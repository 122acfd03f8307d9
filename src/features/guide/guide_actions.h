#pragma once
// The network side of the guide page's actions, kept apart from the player page: the archive
// entry of a catch-up programme and the update of the guide from the playlists' guide addresses.

#include "data/library_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace nuvaro {

class Clock;
class EpgStore;
class LibraryStore;

namespace guide_actions {

// Whether a live entry's reference holds catch-up data whose archive still keeps a programme
// that started at startMs.
bool archiveCovers(const std::optional<QString>& ref, qint64 startMs, qint64 nowMs);

// The archive entry of a programme of a live entry, asked with a new HTTP client of default
// settings that is closed once the answer is there; none when nothing can be played, also when
// the account's configuration does not validate.
QCoro::Task<std::optional<LibraryChannel>> archiveEntry(LibraryChannel channel, Source source, QDateTime start,
                                                        QDateTime stop, QString title, std::shared_ptr<Clock> clock);

// Fetches the guide of the first source with a guide address and imports it; the importer's
// HTTP client is closed at once afterwards, whichever way it ended. Failures pass on.
QCoro::Task<> updateGuide(LibraryStore* store, std::shared_ptr<EpgStore> epg);

}  // namespace guide_actions
}  // namespace nuvaro
