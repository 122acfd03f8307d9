/*
 * Wraps one libmpv handle as a Qt object. Commands and property writes go to libmpv directly;
 * answers come back as events: a wake-up from libmpv's thread queues drainEvents() on the Qt
 * thread, which passes events to handlers that update cached fields and send changes to streams
 * and signals. The last* fields hold what was sent last, so repeated values are not sent again.
 * open() only starts a load; headers, protocol list and start position are applied in the on_load
 * hook. dispose() or the destructor ends the handle, after which writes throw player_disposed.
 */
#include "playback/mpv_player.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/json.h"

#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <mpv/client.h>

#include <clocale>
#include <cmath>
#include <cstring>

namespace nuvaro {

namespace {

// The ids passed to mpv_observe_property. Dispatch goes by property name instead, so a new
// property needs a matching branch in handlePropertyChange().
enum ObservedProperty : quint64 {
    PropPause = 1,
    PropTimePos,
    PropDuration,
    PropCacheTime,
    PropPausedForCache,
    PropCoreIdle,
    PropEofReached,
    PropTrackList,
    PropVid,
    PropAid,
    PropSid,
    PropVideoParams,
    PropSubText,
};

constexpr quint64 hookLoad = 1;
constexpr quint64 hookUnload = 2;

// Turns libmpv's text into a code: "property not found" becomes mpv_property_not_found.
[[noreturn]] void throwMpv(int code)
{
    throw CodedError(QStringLiteral("mpv_") + QString::fromLatin1(mpv_error_string(code)).replace(u' ', u'_'));
}

// Copies a node tree recursively into Qt values. libmpv owns event data and reuses it at the next
// mpv_wait_event, so nothing may keep pointing into it. Formats not listed give an invalid
// QVariant.
QVariant nodeToVariant(const mpv_node& node)
{
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return bool(node.u.flag);
    case MPV_FORMAT_INT64:
        return qint64(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        for (int i = 0; i < node.u.list->num; ++i)
            list << nodeToVariant(node.u.list->values[i]);
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), nodeToVariant(node.u.list->values[i]));
        return map;
    }
    default:
        return QVariant();
    }
}

std::optional<QString> optionalText(const QVariantMap& map, const char* key)
{
    const QVariant v = map.value(QLatin1String(key));
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

// Real tracks are appended after the two pseudo-tracks, so they start at index 2. A value that is
// not a list yields the pseudo-tracks alone, and entries of another type are skipped.
TrackLists parseTrackList(const QVariant& value)
{
    TrackLists lists = TrackLists::pseudoOnly();
    for (const QVariant& entry : value.toList()) {
        const QVariantMap map = entry.toMap();
        const QString type = map.value(QStringLiteral("type")).toString();
        TrackInfo info;
        std::vector<TrackInfo>* list = nullptr;
        if (type == u"video") {
            info.kind = TrackKind::Video;
            list = &lists.video;
        } else if (type == u"audio") {
            info.kind = TrackKind::Audio;
            list = &lists.audio;
        } else if (type == u"sub") {
            info.kind = TrackKind::Subtitle;
            list = &lists.subtitle;
        } else {
            continue;
        }
        // The number becomes text, so that track 1 compares equal to the "1" reported by vid, aid
        // or sid.
        info.id = map.value(QStringLiteral("id")).toString();
        info.title = optionalText(map, "title");
        info.language = optionalText(map, "lang");
        info.codec = optionalText(map, "codec");
        if (info.kind == TrackKind::Video && map.contains(QStringLiteral("demux-fps")))
            info.frameRate = map.value(QStringLiteral("demux-fps")).toDouble();
        info.details = map;
        list->push_back(std::move(info));
    }
    return lists;
}

// Finds the track that libmpv reports as selected. An id not in the list, such as "3" arriving
// before the new track list, still gives a TrackInfo with that id and no details.
TrackInfo selected(const std::vector<TrackInfo>& list, TrackKind kind, const QString& id)
{
    for (const TrackInfo& t : list)
        if (t.id == id)
            return t;
    if (id == u"no" || id == u"false" || id.isEmpty())
        return TrackInfo::none(kind);
    TrackInfo t = TrackInfo::automatic(kind);
    t.id = id;
    return t;
}

QString schemeOf(const QString& address)
{
    const qsizetype colon = address.indexOf(u':');
    if (colon <= 0)
        return QString();
    return address.left(colon).toLower();
}

// A list node of texts for options that take a list ("http-header-fields"): a comma inside
// an entry stays part of it.
struct StringListNode {
    // The nodes point into these members, so the object must stay in place and alive until libmpv
    // has read it; a copy would still point at the original.
    std::vector<QByteArray> storage;
    std::vector<mpv_node> values;
    mpv_node_list list{};
    mpv_node node{};

    explicit StringListNode(const QStringList& entries)
    {
        storage.reserve(size_t(entries.size()));
        for (const QString& e : entries)
            storage.push_back(e.toUtf8());
        values.resize(storage.size());
        for (size_t i = 0; i < storage.size(); ++i) {
            values[i].format = MPV_FORMAT_STRING;
            values[i].u.string = storage[i].data();
        }
        list.num = int(values.size());
        list.values = values.data();
        list.keys = nullptr;
        node.format = MPV_FORMAT_NODE_ARRAY;
        node.u.list = &list;
    }
};

}  // namespace

bool isPlayableAddress(const QString& address)
{
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtsp"),
                                        QStringLiteral("rtmp"), QStringLiteral("udp")};
    const QString scheme = schemeOf(address);
    if (!schemes.contains(scheme))
        return false;
    // "scheme://" with something after it; mpv's own "scheme:" forms are not streams.
    return address.mid(scheme.size(), 3) == u"://" && address.size() > scheme.size() + 3;
}

// Leaves out a whole header when its name or value holds a line break or null character, since a
// line break would start another header line in the request. The rest keep their order.
HttpHeaders sendableHeaders(const HttpHeaders& headers)
{
    HttpHeaders out;
    auto clean = [](const QString& s) {
        return !s.contains(u'\r') && !s.contains(u'\n') && !s.contains(QChar(0));
    };
    for (const auto& [name, value] : headers)
        if (clean(name) && clean(value))
            out.emplace_back(name, value);
    return out;
}

// Builds the demuxer options with the protocols a stream may open. For http and https addresses
// "file" is taken off the whitelist: http, tcp, file becomes [http,tcp]. The brackets keep the
// commas inside one value.
QString demuxerOptionsFor(const QStringList& protocols, const QString& address)
{
    QStringList allowed = protocols;
    const QString scheme = schemeOf(address);
    if (scheme == u"http" || scheme == u"https")
        allowed.removeAll(QStringLiteral("file"));
    return QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,protocol_whitelist=[")
        + allowed.join(u',') + u']';
}

// Finds the seekable range around the playback position and converts it to whole milliseconds.
// With a range of 10.0 to 70.0 s and a position of 70.3 s, the half-second tolerance accepts it
// and gives 10000, 70000 and 70300; the position is not clamped.
std::optional<LiveWindow> liveWindowFrom(const QByteArray& cacheStateJson, const QByteArray& timePosText)
{
    const auto state = parseJson(cacheStateJson);
    bool ok = false;
    const double position = timePosText.trimmed().toDouble(&ok);
    if (!state || !state->is_object() || !ok || !std::isfinite(position))
        return std::nullopt;
    const Json* ranges = member(*state, "seekable-ranges");
    if (!ranges || !ranges->is_array())
        return std::nullopt;
    std::optional<std::pair<double, double>> match;
    for (const Json& range : *ranges) {
        if (!range.is_object())
            continue;
        const Json* start = member(range, "start");
        const Json* end = member(range, "end");
        // A null or missing bound skips this range; a bound of another type rejects the whole
        // reply.
        if (!start || !end || start->is_null() || end->is_null())
            continue;
        if (!start->is_number() || !end->is_number())
            return std::nullopt;
        const double s = start->get<double>();
        const double e = end->get<double>();
        // The loop goes on after a match, so the last matching range wins.
        if (position >= s - 0.5 && position <= e + 0.5)
            match = std::make_pair(s, e);
    }
    if (!match)
        return std::nullopt;
    auto ms = [](double seconds) { return qint64(std::llround(seconds * 1000.0)); };
    return LiveWindow{ms(match->first), ms(match->second), ms(position)};
}

// Lists the options to set before mpv_initialize. Entries marked Required must exist in the libmpv
// in use. bufferMiB sets both cache directions: 32 becomes 33554432 bytes forward and as many
// back.
std::vector<PlayerOption> creationOptions(const PlayerConfiguration& configuration, const QString& cacheDir)
{
    const QString bytes = QString::number(qint64(configuration.bufferMiB) * 1048576);
    // keep-open holds a finished file loaded, which MpvEngine::play() relies on to seek back to 0.
    // The empty address leaves a configured "file" in the protocol list; the on_load hook sets the
    // list again for the real address. Subtitles are hidden in libmpv, and their text arrives
    // through sub-text instead.
    return {
        {"vid", QStringLiteral("no")},
        {"idle", QStringLiteral("yes")},
        {"pause", QStringLiteral("yes")},
        {"keep-open", QStringLiteral("yes")},
        {"audio-display", QStringLiteral("no")},
        {"network-timeout", QStringLiteral("5")},
        {"scale", QStringLiteral("bilinear")},
        {"dscale", QStringLiteral("bilinear")},
        {"dither", QStringLiteral("no")},
        {"cache", QStringLiteral("yes")},
        {"cache-on-disk", QStringLiteral("yes")},
        {"cache-dir", cacheDir},
        {"hr-seek", QStringLiteral("yes")},
        {"hr-seek-framedrop", QStringLiteral("no")},
        {"correct-downscaling", QStringLiteral("no")},
        {"linear-downscaling", QStringLiteral("no")},
        {"sigmoid-upscaling", QStringLiteral("no")},
        {"hdr-compute-peak", QStringLiteral("no")},
        {"subs-with-matching-audio", QStringLiteral("yes")},
        {"osc", QStringLiteral("no")},
        {"osd-level", QStringLiteral("0")},
        {"demuxer-max-bytes", bytes},
        {"demuxer-max-back-bytes", bytes},
        // What a stream may open.
        {"demuxer-lavf-o", demuxerOptionsFor(configuration.protocols, QString()), PlayerOption::Required},
        {"sub-ass", QStringLiteral("no")},
        {"sub-visibility", QStringLiteral("no")},
        {"secondary-sub-visibility", QStringLiteral("no")},
        {"vo", QStringLiteral("null")},
        // Nothing outside the player runs for a stream: no download helper, no scripts,
        // no configuration files, no key bindings, nothing printed.
        {"ytdl", QStringLiteral("no"), PlayerOption::Required},
        {"load-scripts", QStringLiteral("no"), PlayerOption::Required},
        {"load-stats-overlay", QStringLiteral("no"), PlayerOption::Required},
        {"load-osd-console", QStringLiteral("no"), PlayerOption::Required},
        {"load-auto-profiles", QStringLiteral("no"), PlayerOption::Required},
        {"config", QStringLiteral("no"), PlayerOption::Required},
        {"input-default-bindings", QStringLiteral("no"), PlayerOption::Required},
        {"terminal", QStringLiteral("no"), PlayerOption::Required},
    };
}

// Stops at the first option refused. A Tuning option is skipped only when its name is unknown; one
// whose value is rejected still throws player_unavailable.
void setCreationOptions(mpv_handle* handle, const std::vector<PlayerOption>& options)
{
    for (const PlayerOption& option : options) {
        const QByteArray value = option.value.toUtf8();
        const int rc = mpv_set_option_string(handle, option.name, value.constData());
        if (rc >= 0)
            continue;
        // A tuning option this libmpv does not have is left out; a safety option that is
        // missing or refused means the player cannot be made safely.
        if (rc == MPV_ERROR_OPTION_NOT_FOUND && option.need == PlayerOption::Tuning)
            continue;
        qWarning("player: libmpv refused the option %s (%s)", option.name, mpv_error_string(rc));
        throw CodedError(QStringLiteral("player_unavailable"));
    }
}

MpvPlayer::MpvPlayer(const PlayerConfiguration& configuration, QObject* parent)
    : QObject(parent), configuration_(configuration), wakeupPending_(std::make_shared<std::atomic<bool>>(false))
{
    // libmpv refuses to start unless numbers are read and written in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    handle_ = mpv_create();
    if (!handle_)
        throw CodedError(QStringLiteral("player_unavailable"));

    cacheDir_ = std::make_unique<PrivateTempDir>(QStringLiteral("nuvaro-player-cache"));
    try {
        setCreationOptions(handle_, creationOptions(configuration_, cacheDir_->path()));
    } catch (...) {
        // The destructor does not run when a constructor throws, so the handle is destroyed here.
        mpv_terminate_destroy(std::exchange(handle_, nullptr));
        throw;
    }
    if (!configuration_.audioOutput.isEmpty())
        mpv_set_option_string(handle_, "ao", configuration_.audioOutput.toUtf8().constData());

    // Options such as config and load-scripts take effect during initialization, so the list must
    // be set before this call.
    if (mpv_initialize(handle_) < 0) {
        mpv_terminate_destroy(std::exchange(handle_, nullptr));
        throw CodedError(QStringLiteral("player_unavailable"));
    }
    mpv_request_log_messages(handle_, configuration_.logLevel.toUtf8().constData());

    // The formats here must match what handlePropertyChange() expects: a flag observed as text
    // would read as false there.
    mpv_observe_property(handle_, PropPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, PropTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle_, PropDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle_, PropCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle_, PropPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, PropCoreIdle, "core-idle", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, PropEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, PropTrackList, "track-list", MPV_FORMAT_NODE);
    mpv_observe_property(handle_, PropVid, "vid", MPV_FORMAT_STRING);
    mpv_observe_property(handle_, PropAid, "aid", MPV_FORMAT_STRING);
    mpv_observe_property(handle_, PropSid, "sid", MPV_FORMAT_STRING);
    mpv_observe_property(handle_, PropVideoParams, "video-params", MPV_FORMAT_NODE);
    mpv_observe_property(handle_, PropSubText, "sub-text", MPV_FORMAT_STRING);
    mpv_hook_add(handle_, hookLoad, "on_load", 0);
    mpv_hook_add(handle_, hookUnload, "on_unload", 0);

    // libmpv calls this on its own thread: only wake the Qt thread, and only once until it
    // has read the queue.
    struct Wakeup {
        QPointer<MpvPlayer> player;
        std::shared_ptr<std::atomic<bool>> pending;
    };
    static auto callback = [](void* data) {
        auto* w = static_cast<Wakeup*>(data);
        // A true flag means a drain is already queued, so a burst of events posts one call.
        if (w->pending->exchange(true))
            return;
        QMetaObject::invokeMethod(w->player.data(), [p = w->player]() {
            if (p)
                p->drainEvents();
        }, Qt::QueuedConnection);
    };
    auto* wakeup = new Wakeup{this, wakeupPending_};
    // destroyed is emitted from the QObject base destructor, after dispose() or ~MpvPlayer() has
    // detached the callback, so libmpv no longer uses the struct when it is deleted.
    connect(this, &QObject::destroyed, [wakeup]() { delete wakeup; });
    mpv_set_wakeup_callback(handle_, callback, wakeup);
}

// Ends a player that dispose() did not. disposing goes out while the handle is still valid, as the
// video output must let go first; then this thread waits for libmpv to shut down.
MpvPlayer::~MpvPlayer()
{
    if (handle_) {
        emit disposing();
        mpv_set_wakeup_callback(handle_, nullptr, nullptr);
        mpv_terminate_destroy(std::exchange(handle_, nullptr));
    }
}

void MpvPlayer::ensureAlive() const
{
    if (!handle_)
        throw CodedError(QStringLiteral("player_disposed"));
}

TrackSelection MpvPlayer::selection() const
{
    return TrackSelection{selected(tracks_.video, TrackKind::Video, vid_), selected(tracks_.audio, TrackKind::Audio, aid_),
                          selected(tracks_.subtitle, TrackKind::Subtitle, sid_)};
}

void MpvPlayer::setProperty(const char* name, const QString& value)
{
    ensureAlive();
    const QByteArray v = value.toUtf8();
    if (const int rc = mpv_set_property_string(handle_, name, v.constData()); rc < 0)
        throwMpv(rc);
}

void MpvPlayer::setFlag(const char* name, bool value) { setProperty(name, value ? QStringLiteral("yes") : QStringLiteral("no")); }

void MpvPlayer::command(const QStringList& args)
{
    ensureAlive();
    std::vector<QByteArray> storage;
    for (const QString& a : args)
        storage.push_back(a.toUtf8());
    std::vector<const char*> argv;
    for (const QByteArray& s : storage)
        argv.push_back(s.constData());
    argv.push_back(nullptr);
    if (const int rc = mpv_command(handle_, argv.data()); rc < 0)
        throwMpv(rc);
}

// Returns nullopt for a disposed player or an unavailable property, where setProperty() would
// throw. The text is allocated by libmpv, so it is copied and then given back with mpv_free.
std::optional<QByteArray> MpvPlayer::propertyText(const char* name) const
{
    if (!handle_)
        return std::nullopt;
    char* text = mpv_get_property_string(handle_, name);
    if (!text)
        return std::nullopt;
    QByteArray out(text);
    mpv_free(text);
    return out;
}

void MpvPlayer::open(const MediaItem& item)
{
    ensureAlive();
    if (!isPlayableAddress(item.address))
        throw CodedError(QStringLiteral("unsupported_address"));
    if (!item.headers.empty())
        headersByAddress_[item.address] = sendableHeaders(item.headers);
    // Set before loadfile, because the on_load hook compares this address and takes the start
    // position from it.
    current_ = item;
    stopIssued_ = true;
    command({QStringLiteral("stop")});
    command({QStringLiteral("playlist-clear")});
    // "replace" starts playback from idle; libmpv 0.35 does not for "append".
    command({QStringLiteral("loadfile"), item.address, QStringLiteral("replace")});
    // Cleared before setPlaying(), whose buffering rule reads it; a value left from the last
    // stream would hide the initial buffering.
    eofReached_ = false;
    setPlaying(true);
    setFlag("pause", false);
}

void MpvPlayer::stop()
{
    ensureAlive();
    stopIssued_ = true;
    // With no current item, late pause or eof-reached events cannot turn playing on again.
    current_.reset();
    command({QStringLiteral("stop")});
    command({QStringLiteral("playlist-clear")});
    command({QStringLiteral("playlist-play-index"), QStringLiteral("none")});
    setPlaying(false);
    buffering_ = false;
    updateBuffering();
}

// Releases the handle without blocking the caller's thread, then schedules the object for
// deletion. A repeated call returns at once and does not wait for the first.
QCoro::Task<> MpvPlayer::dispose()
{
    if (!handle_)
        co_return;
    emit disposing();
    // Taken out of the member first, so that writes made during the wait throw player_disposed and
    // drainEvents() stops.
    mpv_handle* handle = std::exchange(handle_, nullptr);
    mpv_set_wakeup_callback(handle, nullptr, nullptr);
    QPointer<MpvPlayer> self(this);
    // Shutting down waits for libmpv's threads; keep that off the UI thread.
    auto shutdown = runOnWorker([handle]() { mpv_terminate_destroy(handle); });
    co_await shutdown;
    if (self) {
        setPlaying(false);
        self->deleteLater();
    }
}

void MpvPlayer::drainEvents()
{
    // Cleared before reading: an event that arrives during the loop then queues another drain.
    // Clearing afterwards could lose the wake-up for an event that came after the last read.
    wakeupPending_->store(false);
    // Checked on every turn, since a handler may lead to dispose(), which empties handle_.
    while (handle_) {
        mpv_event* event = mpv_wait_event(handle_, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvPlayer::handleEvent(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        auto* p = static_cast<mpv_event_property*>(event.data);
        handlePropertyChange(p->name, p->format, p->data);
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        auto* m = static_cast<mpv_event_log_message*>(event.data);
        handleLog(m->prefix, m->level, m->text);
        break;
    }
    case MPV_EVENT_HOOK: {
        auto* h = static_cast<mpv_event_hook*>(event.data);
        handleHook(h->name, h->id);
        break;
    }
    case MPV_EVENT_START_FILE: {
        auto* s = static_cast<mpv_event_start_file*>(event.data);
        currentEntryId_ = s->playlist_entry_id;
        stopIssued_ = false;
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        emit playbackRestarted();
        break;
    case MPV_EVENT_END_FILE: {
        auto* e = static_cast<mpv_event_end_file*>(event.data);
        // The end of a stream that open() or stop() replaced is not the end of the current one.
        if (e->reason == MPV_END_FILE_REASON_STOP || e->playlist_entry_id != currentEntryId_)
            break;
        setPlaying(false);
        pausedForCache_ = false;
        eofReached_ = true;
        updateBuffering();
        setTracks(TrackLists::pseudoOnly());
        break;
    }
    default:
        break;
    }
}

void MpvPlayer::handlePropertyChange(const char* name, int format, void* data)
{
    Q_UNUSED(name);
    // libmpv reports an unavailable property with MPV_FORMAT_NONE; the readers below then give
    // false, 0 or empty text.
    const bool has = format != MPV_FORMAT_NONE && data;
    auto flag = [&]() { return has && format == MPV_FORMAT_FLAG && *static_cast<int*>(data) != 0; };
    auto real = [&]() { return has && format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(data) : 0.0; };
    auto text = [&]() {
        return has && format == MPV_FORMAT_STRING ? QString::fromUtf8(*static_cast<char**>(data)) : QString();
    };
    // Rounded to whole microseconds: 12.3456789 s becomes 12345679.
    auto micros = [](double s) { return TimeSpan(qint64(std::llround(s * 1e6))); };

    const QByteArray key(name);
    if (key == "pause") {
        pause_ = flag();
        if (current_)
            setPlaying(!pause_ && !eofReached_);
    } else if (key == "time-pos") {
        position_ = micros(real());
        if (lastPosition_ != position_) {
            lastPosition_ = position_;
            positionStream.add(position_);
        }
    } else if (key == "duration") {
        duration_ = micros(real());
        if (lastDuration_ != duration_) {
            lastDuration_ = duration_;
            durationStream.add(duration_);
        }
    } else if (key == "demuxer-cache-time") {
        buffer_ = micros(real());
    } else if (key == "paused-for-cache") {
        pausedForCache_ = flag();
        updateBuffering();
    } else if (key == "core-idle") {
        coreIdle_ = !has || flag();
        updateBuffering();
    } else if (key == "eof-reached") {
        eofReached_ = flag();
        if (eofReached_) {
            setPlaying(false);
            pausedForCache_ = false;
            updateBuffering();
        } else if (current_) {
            // Seeking back from the end lands here: playing returns to its normal rule, the
            // opposite of pause.
            setPlaying(!pause_);
        }
    } else if (key == "track-list") {
        setTracks(has && format == MPV_FORMAT_NODE ? parseTrackList(nodeToVariant(*static_cast<mpv_node*>(data)))
                                                   : TrackLists::pseudoOnly());
    } else if (key == "vid") {
        vid_ = has ? text() : QStringLiteral("no");
    } else if (key == "aid") {
        aid_ = has ? text() : QStringLiteral("no");
    } else if (key == "sid") {
        sid_ = has ? text() : QStringLiteral("no");
    } else if (key == "video-params") {
        const QVariantMap params = has && format == MPV_FORMAT_NODE
                                       ? nodeToVariant(*static_cast<mpv_node*>(data)).toMap()
                                       : QVariantMap();
        // Both sides are needed for a size. When the parameters become unavailable, the last size
        // and pixel format stay.
        if (params.contains(QStringLiteral("w")) && params.contains(QStringLiteral("h"))) {
            const QSize size(params.value(QStringLiteral("w")).toInt(), params.value(QStringLiteral("h")).toInt());
            if (pictureSize_ != size) {
                pictureSize_ = size;
                emit pictureSizeChanged();
            }
        }
        if (params.contains(QStringLiteral("pixelformat")))
            pixelFormat_ = params.value(QStringLiteral("pixelformat")).toString();
    } else if (key == "sub-text") {
        const QString t = text();
        if (t != subText_) {
            subText_ = t;
            emit subtitleTextChanged(subText_);
        }
    }
}

// Applies settings per file at the moment libmpv loads it. The fields come from headersByAddress_
// by the file's address, in the form "name: value"; an address without an entry sends an empty
// list, which clears fields left by another file.
void MpvPlayer::handleHook(const char* name, quint64 id)
{
    const QByteArray hook(name);
    if (hook == "on_load") {
        const QString address = propertyText("stream-open-filename").value_or(QByteArray());
        QStringList fields;
        if (auto it = headersByAddress_.find(address); it != headersByAddress_.end())
            for (const auto& [n, v] : it->second)
                fields << n + QStringLiteral(": ") + v;
        StringListNode node(fields);
        mpv_set_property(handle_, "http-header-fields", MPV_FORMAT_NODE, &node.node);
        const QByteArray lavf = demuxerOptionsFor(configuration_.protocols, address).toUtf8();
        // A file-local option ends with its file, so this list does not carry over to the next
        // one.
        mpv_set_property_string(handle_, "file-local-options/demuxer-lavf-o", lavf.constData());
        if (current_ && current_->address == address && current_->start) {
            const double seconds = double(current_->start->count()) / 1e6;
            const QByteArray start = QByteArray::number(seconds, 'f', 3);
            mpv_set_property_string(handle_, "start", start.constData());
        }
    } else if (hook == "on_unload") {
        // Header fields and start are set globally; without this reset the next file would inherit
        // them.
        StringListNode empty{QStringList()};
        mpv_set_property(handle_, "http-header-fields", MPV_FORMAT_NODE, &empty.node);
        mpv_set_property_string(handle_, "start", "none");
    }
    // Must be reached for every hook, even one with an unknown name: libmpv waits for it before
    // going on.
    mpv_hook_continue(handle_, id);
}

void MpvPlayer::handleLog(const char* prefix, const char* level, const char* text)
{
    if (qstrcmp(level, "error") != 0 && qstrcmp(level, "fatal") != 0)
        return;
    const QByteArray module(prefix);
    // Matches a module or its children: "stream" accepts "stream" and "stream/x" but not
    // "streams", where the next character is not a slash.
    auto under = [&](const char* p) {
        const qsizetype n = qsizetype(std::strlen(p));
        return module == p || (module.startsWith(p) && module.size() > n && module.at(n) == '/');
    };
    const bool wanted = under("file") || under("stream") || under("cplayer") || under("vd") || under("ad")
                        || (module == "ffmpeg" && qstrncmp(text, "tcp:", 4) == 0);
    if (!wanted)
        return;
    // The text may carry the full address with its credentials: it goes to the error
    // stream for diagnosis and is never printed.
    errorStream.add(QString::fromUtf8(text).trimmed());
}

// updateBuffering() runs before the comparison because its rule reads playing_, so a buffering
// change goes out ahead of the playing change.
void MpvPlayer::setPlaying(bool playing)
{
    playing_ = playing;
    updateBuffering();
    if (lastPlaying_ != playing_) {
        lastPlaying_ = playing_;
        playingStream.add(playing_);
        emit playingChanged(playing_);
    }
}

void MpvPlayer::updateBuffering()
{
    // True while libmpv waits for its cache, or while it should play but the core is idle before
    // the end. A user pause also idles the core, but playing_ is then false, so it does not count.
    buffering_ = pausedForCache_ || (playing_ && coreIdle_ && !eofReached_);
    if (lastBuffering_ != buffering_) {
        lastBuffering_ = buffering_;
        bufferingStream.add(buffering_);
    }
}

void MpvPlayer::setTracks(TrackLists tracks)
{
    tracks_ = std::move(tracks);
    // Lists compare by kind and id in order, so a changed title alone updates tracks_ without
    // sending.
    if (lastTracks_ != tracks_) {
        lastTracks_ = tracks_;
        tracksStream.add(tracks_);
    }
}

}  // namespace nuvaro
