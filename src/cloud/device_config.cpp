/*
 * Brings the library in line with a device configuration in two passes. The first translates the
 * selected playlists into library sources and imports them one after another, turning each
 * exception into a failure reason; one bad playlist does not stop the others. The second removes
 * cloud sources that the configuration no longer lists. Both passes ask isCurrent before each
 * step, because every await gives other work the chance to supersede this one.
 */
#include "cloud/device_config.h"

#include "data/playlist_importer.h"

namespace nuvaro {

namespace {

// The library configuration of an account playlist; none when its members do not allow one.
std::optional<Json> sourceConfig(const RemoteSource& playlist)
{
    if (!playlist.wellFormed)
        return std::nullopt;
    Json config = Json::object();
    if (playlist.type == QLatin1String("m3u")) {
        const auto url = stringMember(playlist.source, "url");
        if (!url)
            return std::nullopt;
        config["type"] = "url";
        config["url"] = toStd(*url);
    } else if (playlist.type == QLatin1String("xtream")) {
        const auto server = stringMember(playlist.source, "server");
        const auto username = stringMember(playlist.source, "username");
        const auto password = stringMember(playlist.source, "password");
        if (!server || !username || !password)
            return std::nullopt;
        config["type"] = "xtream";
        config["server"] = toStd(*server);
        config["username"] = toStd(*username);
        config["password"] = toStd(*password);
    } else {
        return std::nullopt;
    }
    // Optional for both types: without it the playlist is still accepted and the key is simply
    // left out.
    if (const auto epg = stringMember(playlist.source, "epg_url"))
        config["epg_url"] = toStd(*epg);
    return config;
}

}  // namespace

QString reasonName(PlaylistFailureReason reason)
{
    switch (reason) {
    case PlaylistFailureReason::Denied: return QStringLiteral("denied");
    case PlaylistFailureReason::Missing: return QStringLiteral("missing");
    case PlaylistFailureReason::Network: return QStringLiteral("network");
    case PlaylistFailureReason::Empty: return QStringLiteral("empty");
    case PlaylistFailureReason::Invalid: return QStringLiteral("invalid");
    case PlaylistFailureReason::Limit: return QStringLiteral("limit");
    case PlaylistFailureReason::Unavailable: return QStringLiteral("unavailable");
    }
    // Reached only by a value outside the enumeration, as the switch handles all the named ones.
    return QStringLiteral("unavailable");
}

// Rethrows the stored exception to sort it by type; the pointer must not be null. For an HttpError
// the status is looked at before the code, so 403 gives Denied and 410 gives Missing whatever the
// code says, while a 500 without one of the connection codes gives Unavailable.
PlaylistFailureReason playlistFailureReason(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& e) {
        const int status = e.status();
        if (status == 401 || status == 403)
            return PlaylistFailureReason::Denied;
        if (status == 404 || status == 410)
            return PlaylistFailureReason::Missing;
        const QString& code = e.code();
        if (code == QLatin1String("connection_failed") || code == QLatin1String("connect_timeout") ||
            code == QLatin1String("receive_timeout") || code == QLatin1String("send_timeout"))
            return PlaylistFailureReason::Network;
        return PlaylistFailureReason::Unavailable;
    } catch (const CodedError& e) {
        static const QStringList limit = {QStringLiteral("too_large"), QStringLiteral("too_many_channels"),
                                          QStringLiteral("playlist_line_limit")};
        static const QStringList invalid = {QStringLiteral("invalid_url"),       QStringLiteral("invalid_playlist"),
                                            QStringLiteral("invalid_provider_response"), QStringLiteral("bad_redirect"),
                                            QStringLiteral("redirect_downgrade"), QStringLiteral("too_many_redirects")};
        const QString& code = e.code();
        if (code == QLatin1String("empty_playlist"))
            return PlaylistFailureReason::Empty;
        if (limit.contains(code))
            return PlaylistFailureReason::Limit;
        if (invalid.contains(code))
            return PlaylistFailureReason::Invalid;
        return PlaylistFailureReason::Unavailable;
    } catch (...) {
        return PlaylistFailureReason::Unavailable;
    }
}

// The configuration and callbacks are taken by value so that they live in the coroutine through
// every await. The store is only referenced and must outlive the task.
QCoro::Task<SyncResult> applyDeviceConfig(DeviceConfig config, LibraryStore& store, std::function<bool()> isCurrent,
                                          std::function<void(const SyncProgress&)> onProgress,
                                          std::optional<QString> target)
{
    // Without an isCurrent function the work counts as current throughout.
    const auto current = [&isCurrent]() { return !isCurrent || isCurrent(); };
    const auto report = [&](const SyncProgress& p) {
        if (onProgress && current())
            onProgress(p);
    };

    PlaylistImporter importer(&store);
    // Built from the whole configuration, not just the target, and including playlists that turn
    // out malformed. With A and B assigned and B as target, only B is imported, yet cloud-A is in
    // this set and survives the removal pass.
    QSet<QString> assigned;
    for (const RemoteSource& playlist : config.playlists)
        assigned.insert(kCloudSourcePrefix + playlist.id);

    // Points into config.playlists, which must not be changed while the imports run. A target that
    // matches nothing leaves the list empty: no import takes place, but the removal pass still
    // does.
    QList<const RemoteSource*> toImport;
    for (const RemoteSource& playlist : config.playlists) {
        if (!target || playlist.id.compare(*target, Qt::CaseInsensitive) == 0)
            toImport.append(&playlist);
    }

    SyncResult result;
    const int total = int(toImport.size());
    for (int i = 0; i < total; ++i) {
        if (!current())
            break;
        const RemoteSource& playlist = *toImport[i];
        const int index = i + 1;
        report(SyncProgress{playlist.name, index, total, 0});

        const std::optional<Json> sourceJson = sourceConfig(playlist);
        if (!sourceJson) {
            // Recorded without calling the importer. The id stays in the assigned set, so a copy
            // imported earlier is kept.
            result.failures.append(PlaylistFailure{playlist.id, playlist.name, PlaylistFailureReason::Invalid});
            ++result.failed;
            continue;
        }
        Source source;
        source.id = kCloudSourcePrefix + playlist.id;
        source.name = playlist.name;
        source.config = *sourceJson;

        // The importer's counts arrive queued: one that comes after this import ended is dropped.
        struct Relay {
            std::function<bool()> isCurrent;
            std::function<void(const SyncProgress&)> onProgress;
            bool open = true;
        };
        // Shared with the progress callback, which may be called after this iteration or even the
        // whole function has ended. For the same reason the callback captures copies and nothing
        // by reference.
        auto relay = std::make_shared<Relay>(Relay{isCurrent, onProgress});
        ImportOptions options;
        options.isCurrent = isCurrent;
        const QString name = playlist.name;
        options.onProgress = [relay, name, index, total](int items) {
            if (relay->open && relay->onProgress && (!relay->isCurrent || relay->isCurrent()))
                relay->onProgress(SyncProgress{name, index, total, items});
        };

        std::exception_ptr failure;
        try {
            auto importing = importer.import(source, std::move(options));
            co_await std::move(importing);
        } catch (...) {
            // Kept for later so that the relay is closed on success and failure alike before the
            // outcome is judged.
            failure = std::current_exception();
        }
        relay->open = false;
        // A completed import is counted even if the work was superseded meanwhile; the next check
        // then ends the loop.
        if (!failure) {
            ++result.imported;
            result.importedIds.insert(source.id);
            continue;
        }
        // Once superseded, the error may only be the import being broken off, so it is not
        // reported as a fault of the playlist.
        if (!current())
            break;
        result.failures.append(PlaylistFailure{playlist.id, playlist.name, playlistFailureReason(failure)});
        ++result.failed;
    }

    // Read after the imports, so the list reflects what they stored. This also runs when the first
    // loop broke off, but the check below then prevents any removal. Errors from the store are not
    // caught here and reach the caller.
    const QList<Source> sources = co_await store.sources();
    for (const Source& source : sources) {
        if (!current())
            break;
        // Both conditions are needed: the prefix spares local sources, the set spares assigned
        // ones. If cloud-1, cloud-2 and a local source exist and only 1 is assigned, just cloud-2
        // goes.
        if (source.id.startsWith(kCloudSourcePrefix) && !assigned.contains(source.id)) {
            co_await store.remove(source.id);
            ++result.removed;
        }
    }
    co_return result;
}

}  // namespace nuvaro
