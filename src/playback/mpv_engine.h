#pragma once
// The playback engine that plays through libmpv: one player and the video output bound to it.

#include "playback/playback_engine.h"
#include "platform/video_output.h"
#include "playback/video_view.h"

#include <QPointer>

namespace nuvaro {

namespace platform {
class VideoOutput;
}

class MpvEngine : public PlaybackEngine {
public:
    // Who releases the player and its output: the engine, or whoever lent them (a preview).
    enum class Ownership { Owned, Borrowed };

    MpvEngine(MpvPlayer* player, platform::VideoOutput* output, Ownership ownership = Ownership::Owned);
    ~MpvEngine() override;

    MpvPlayer* player() const { return player_; }
    platform::VideoOutput* videoOutput() const { return output_; }
    // The view that buildVideo made last, while it exists.
    VideoView* videoView() const { return view_; }

    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> playOrPause() override;
    QCoro::Task<> stop() override;
    EngineState state() const override;
    EngineStreams stream() const override;
    QCoro::Task<> seek(TimeSpan position) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setAudioTrack(TrackInfo track) override;
    QCoro::Task<> setSubtitleTrack(TrackInfo track) override;
    QQuickItem* buildVideo(PictureFit fit, QMarginsF subtitlePadding, SubtitleStyle style) override;
    void setSubtitlePadding(QMarginsF padding) override;
    bool supportsTimeshift() const override;
    QCoro::Task<> prepareLive(bool isLive, QString address) override;
    QCoro::Task<std::optional<LiveWindow>> liveWindow() override;
    QCoro::Task<> setCacheSize(int forwardMiB, int backMiB) override;
    QCoro::Task<> dispose() override;
    QCoro::Task<> setVideoTrack(TrackInfo track) override;
    QCoro::Task<> open(QString address, HttpHeaders headers, std::optional<TimeSpan> start) override;

    // Buffer size in whole mebibytes and hardware decoding on or off.
    QCoro::Task<> tune(int bufferMiB, bool hardwareDecoding);

private:
    MpvPlayer& alive() const;

    QPointer<MpvPlayer> player_;
    QPointer<platform::VideoOutput> output_;
    Ownership ownership_;
    QPointer<VideoView> view_;  // the video-view key: the view this engine built
};

}  // namespace nuvaro
