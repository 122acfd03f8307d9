#pragma once
// The one interface through which the player plays a stream.

#include "playback/engine_types.h"
#include "playback/mpv_player.h"

#include <QCoroTask>
#include <QMarginsF>

#include <optional>

class QQuickItem;

namespace nuvaro {

class PlaybackEngine {
public:
    virtual ~PlaybackEngine() = default;

    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> playOrPause() = 0;
    // Stops playback and unloads the stream.
    virtual QCoro::Task<> stop() = 0;
    // A snapshot of the engine now.
    virtual EngineState state() const = 0;
    virtual EngineStreams stream() const = 0;
    virtual QCoro::Task<> seek(TimeSpan position) = 0;
    // Percent, 0 to 100.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    virtual QCoro::Task<> setAudioTrack(TrackInfo track) = 0;
    virtual QCoro::Task<> setSubtitleTrack(TrackInfo track) = 0;
    // The view that shows the picture and the subtitles; the caller owns it.
    virtual QQuickItem* buildVideo(PictureFit fit, QMarginsF subtitlePadding, SubtitleStyle style) = 0;
    // Moves the subtitles of the view built last, when it is still there.
    virtual void setSubtitlePadding(QMarginsF padding) = 0;
    virtual bool supportsTimeshift() const = 0;
    // Called before each open.
    virtual QCoro::Task<> prepareLive(bool isLive, QString address) = 0;
    // The seekable window now; nothing when there is none.
    virtual QCoro::Task<std::optional<LiveWindow>> liveWindow() = 0;
    // Read-ahead and keep-behind cache sizes in whole mebibytes.
    virtual QCoro::Task<> setCacheSize(int forwardMiB, int backMiB) = 0;
    virtual QCoro::Task<> dispose() = 0;
    virtual QCoro::Task<> setVideoTrack(TrackInfo track) = 0;
    // Loads the address with the headers on every request, at the start when given, and
    // starts playing; completes once the load has been issued.
    virtual QCoro::Task<> open(QString address, HttpHeaders headers, std::optional<TimeSpan> start) = 0;
};

}  // namespace nuvaro
