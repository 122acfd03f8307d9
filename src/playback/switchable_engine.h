#pragma once
// The engine the player page holds for its whole life: it wraps one inner engine, forwards
// every operation to it and re-broadcasts its streams from controllers of its own, so that
// the page's subscriptions end cleanly with the wrapper. release() lets go of the inner
// engine without disposing of it (a player lent by the live preview keeps running).

#include "playback/mpv_engine.h"

#include <memory>
#include <vector>

namespace nuvaro {

class SwitchableEngine : public PlaybackEngine {
public:
    explicit SwitchableEngine(std::shared_ptr<PlaybackEngine> inner);
    ~SwitchableEngine() override;

    PlaybackEngine& inner() const { return *inner_; }
    // The inner engine when it plays through libmpv, else null.
    MpvEngine* mpvInner() const { return dynamic_cast<MpvEngine*>(inner_.get()); }
    Broadcast<bool> castingChanges() const { return casting_.stream(); }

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

    // Ends the wrapper's streams and lets go of the inner engine, which keeps running.
    QCoro::Task<> release();

private:
    void watch();

    std::shared_ptr<PlaybackEngine> inner_;
    using Delivery = BroadcastController<bool>::Delivery;
    BroadcastController<bool> playing_{Delivery::Asynchronous};
    BroadcastController<bool> buffering_{Delivery::Asynchronous};
    BroadcastController<TimeSpan> position_{BroadcastController<TimeSpan>::Delivery::Asynchronous};
    BroadcastController<TimeSpan> duration_{BroadcastController<TimeSpan>::Delivery::Asynchronous};
    BroadcastController<TrackLists> tracks_{BroadcastController<TrackLists>::Delivery::Asynchronous};
    BroadcastController<QString> error_{BroadcastController<QString>::Delivery::Asynchronous};
    BroadcastController<bool> casting_{Delivery::Asynchronous};
    std::vector<Subscription> subscriptions_;
    bool released_ = false;
};

}  // namespace nuvaro
