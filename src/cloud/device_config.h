#pragma once
// The account's playlists on this device: applyDeviceConfig imports every playlist a device
// configuration assigns (library sources "cloud-<playlist id>") through the ordinary importer,
// reports progress, records which playlists failed and why, and removes the account playlists
// the account no longer assigns. Local sources are never touched.

#include "cloud/cloud_client.h"
#include "data/library_store.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace nuvaro {

struct SyncProgress {
    QString name;   // the playlist being imported
    int index = 0;  // 1-based among those being imported
    int total = 0;
    int items = 0;  // entries read so far; 0 when the playlist starts
    bool operator==(const SyncProgress&) const = default;
};

enum class PlaylistFailureReason { Denied, Missing, Network, Empty, Invalid, Limit, Unavailable };

// "denied", "missing", …
QString reasonName(PlaylistFailureReason reason);

struct PlaylistFailure {
    QString playlistId;  // the account's id, without the "cloud-" prefix
    QString name;
    PlaylistFailureReason reason = PlaylistFailureReason::Unavailable;
    QString toString() const { return QStringLiteral("PlaylistFailure(") + reasonName(reason) + QLatin1Char(')'); }
    bool operator==(const PlaylistFailure&) const = default;
};

struct SyncResult {
    int imported = 0;
    int failed = 0;
    int removed = 0;
    QSet<QString> importedIds;  // library source ids ("cloud-…") imported successfully
    QList<PlaylistFailure> failures;  // in import order
    QString toString() const
    {
        return QStringLiteral("SyncResult(%1/%2/%3)").arg(imported).arg(failed).arg(removed);
    }
};

inline const QString kCloudSourcePrefix = QStringLiteral("cloud-");

// Imports the configuration's playlists (only those whose id equals `target` without regard to
// letter case, when a target is given) and removes the "cloud-" sources it does not assign.
// isCurrent is also asked from the importer's worker threads, so it must be thread-safe; once it
// answers false the work stops and nothing is recorded for the playlist it interrupted.
// Fails only when the database fails.
QCoro::Task<SyncResult> applyDeviceConfig(DeviceConfig config, LibraryStore& store, std::function<bool()> isCurrent,
                                          std::function<void(const SyncProgress&)> onProgress,
                                          std::optional<QString> target = std::nullopt);

// What a failed import means for the user.
PlaylistFailureReason playlistFailureReason(const std::exception_ptr& failure);

}  // namespace nuvaro
