/*
 * Translates the playback engine interface into libmpv commands and properties on one player.
 * Control calls go through alive(), which throws player_disposed when the player is gone; inside
 * these coroutines the error reaches whoever awaits the task. state() and stream() do not throw
 * for a missing player but return defaults. Values flow back through the player's own streams, and
 * dispose() clears the engine's pointers before shutting an owned player down.
 */
#include "playback/mpv_engine.h"

#include "base/errors.h"
#include "platform/video_output.h"

namespace nuvaro {

MpvEngine::MpvEngine(MpvPlayer* player, platform::VideoOutput* output, Ownership ownership)
    : player_(player), output_(output), ownership_(ownership)
{
}

MpvEngine::~MpvEngine() = default;

MpvPlayer& MpvEngine::alive() const
{
    if (!player_ || player_->isDisposed())
        throw CodedError(QStringLiteral("player_disposed"));
    return *player_;
}

QCoro::Task<> MpvEngine::play()
{
    MpvPlayer& p = alive();
    // With keep-open the file stays loaded and paused at its end; clearing pause alone would not
    // move it, so playback goes back to 0 first.
    if (p.endReached())
        p.command({QStringLiteral("seek"), QStringLiteral("0"), QStringLiteral("absolute")});
    p.setFlag("pause", false);
    co_return;
}

QCoro::Task<> MpvEngine::pause()
{
    alive().setFlag("pause", true);
    co_return;
}

QCoro::Task<> MpvEngine::playOrPause()
{
    alive().command({QStringLiteral("cycle"), QStringLiteral("pause")});
    co_return;
}

QCoro::Task<> MpvEngine::stop()
{
    alive().stop();
    co_return;
}

EngineState MpvEngine::state() const
{
    EngineState s;
    if (!player_)
        return s;
    const MpvPlayer& p = *player_;
    s.playing = p.playing();
    s.position = p.position();
    s.duration = p.duration();
    s.buffer = p.buffer();
    s.tracks = p.tracks();
    s.track = p.selection();
    // Width and height stay empty until the player knows a picture size.
    if (const auto size = p.pictureSize()) {
        s.width = size->width();
        s.height = size->height();
    }
    s.pixelFormat = p.pixelFormat();
    s.rate = 1.0;
    return s;
}

EngineStreams MpvEngine::stream() const
{
    // Listening to these empty views calls onDone at once.
    if (!player_)
        return EngineStreams{};
    return EngineStreams{player_->playingStream.stream(),  player_->bufferingStream.stream(),
                         player_->positionStream.stream(), player_->durationStream.stream(),
                         player_->tracksStream.stream(),   player_->errorStream.stream()};
}

QCoro::Task<> MpvEngine::seek(TimeSpan position)
{
    // Microseconds to seconds: 1,500,000 is sent as "1.5000".
    const double seconds = double(position.count()) / 1e6;
    alive().command({QStringLiteral("seek"), QString::number(seconds, 'f', 4), QStringLiteral("absolute")});
    co_return;
}

QCoro::Task<> MpvEngine::setVolume(double volume)
{
    alive().setProperty("volume", QString::number(volume, 'f', 3));
    co_return;
}

QCoro::Task<> MpvEngine::setAudioTrack(TrackInfo track)
{
    alive().setProperty("aid", track.id);
    co_return;
}

QCoro::Task<> MpvEngine::setSubtitleTrack(TrackInfo track)
{
    alive().setProperty("sid", track.id);
    co_return;
}

QCoro::Task<> MpvEngine::setVideoTrack(TrackInfo track)
{
    alive().setProperty("vid", track.id);
    co_return;
}

QQuickItem* MpvEngine::buildVideo(PictureFit fit, QMarginsF subtitlePadding, SubtitleStyle style)
{
    auto* view = new VideoView(player_, output_, fit, subtitlePadding, style);
    // Held by a QPointer, so it turns null when the view is destroyed; a second call replaces it,
    // and padding changes then go to the newer view.
    view_ = view;
    return view;
}

void MpvEngine::setSubtitlePadding(QMarginsF padding)
{
    if (view_ && view_->window())
        view_->setSubtitlePadding(padding);
}

bool MpvEngine::supportsTimeshift() const { return true; }

QCoro::Task<> MpvEngine::prepareLive(bool, QString) { co_return; }

QCoro::Task<std::optional<LiveWindow>> MpvEngine::liveWindow()
{
    if (!player_ || player_->isDisposed())
        co_return std::nullopt;
    const auto state = player_->propertyText("demuxer-cache-state");
    const auto position = player_->propertyText("time-pos");
    if (!state || !position)
        co_return std::nullopt;
    co_return liveWindowFrom(*state, *position);
}

QCoro::Task<> MpvEngine::setCacheSize(int forwardMiB, int backMiB)
{
    try {
        MpvPlayer& p = alive();
        p.setProperty("cache", QStringLiteral("yes"));
        // Widened before multiplying: 2048 MiB is 2147483648 bytes, one more than a 32-bit int
        // holds.
        p.setProperty("demuxer-max-bytes", QString::number(qint64(forwardMiB) * 1048576));
        p.setProperty("demuxer-max-back-bytes", QString::number(qint64(backMiB) * 1048576));
    } catch (...) {
        // The first refused option ends the call; the caller is not told.
    }
    co_return;
}

QCoro::Task<> MpvEngine::tune(int bufferMiB, bool hardwareDecoding)
{
    try {
        MpvPlayer& p = alive();
        p.setProperty("hwdec", hardwareDecoding ? QStringLiteral("auto-safe") : QStringLiteral("no"));
        // Writes the same option as setCacheSize(), so the later call decides the forward buffer.
        p.setProperty("demuxer-max-bytes", QString::number(qint64(bufferMiB) * 1048576));
    } catch (...) {
    }
    co_return;
}

QCoro::Task<> MpvEngine::open(QString address, HttpHeaders headers, std::optional<TimeSpan> start)
{
    alive().open(MediaItem{address, std::move(headers), start});
    co_return;
}

QCoro::Task<> MpvEngine::dispose()
{
    // A lent player stays usable through this engine, since the pointers are kept.
    if (ownership_ == Ownership::Borrowed)
        co_return;
    // Clearing the members before the wait makes calls during shutdown throw player_disposed and a
    // second dispose() return without work; the local pointer keeps the player reachable.
    QPointer<MpvPlayer> player = player_;
    player_.clear();
    output_.clear();
    if (player)
        co_await player->dispose();
}

}  // namespace nuvaro
