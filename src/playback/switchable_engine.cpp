/*
 * Wraps a playback engine and offers its streams and controls as an engine of its own. Values from
 * the inner engine's six streams are re-emitted through controllers owned here, so listeners
 * attach to this object and not to the inner engine. Control calls and state queries go straight
 * to the inner engine. Release ends the relaying and closes the controllers but leaves the inner
 * engine running; dispose does the same and then disposes of the inner engine too.
 */
#include "playback/switchable_engine.h"

#include "base/errors.h"

#include <QCoroFuture>
#include <QPromise>

namespace nuvaro {

SwitchableEngine::SwitchableEngine(std::shared_ptr<PlaybackEngine> inner) : inner_(std::move(inner)) { watch(); }

SwitchableEngine::~SwitchableEngine()
{
    // The relay callbacks capture this, and the shared inner engine may outlive this object, so
    // they must be cancelled here even when release() never ran.
    for (Subscription& s : subscriptions_)
        s.cancel();
}

void SwitchableEngine::watch()
{
    const EngineStreams s = inner_->stream();
    subscriptions_.push_back(s.playing.listen([this](const bool& v) { playing_.add(v); }));
    subscriptions_.push_back(s.buffering.listen([this](const bool& v) { buffering_.add(v); }));
    subscriptions_.push_back(s.position.listen([this](const TimeSpan& v) { position_.add(v); }));
    subscriptions_.push_back(s.duration.listen([this](const TimeSpan& v) { duration_.add(v); }));
    subscriptions_.push_back(s.tracks.listen([this](const TrackLists& v) { tracks_.add(v); }));
    subscriptions_.push_back(s.error.listen([this](const QString& v) { error_.add(v); }));
}

EngineStreams SwitchableEngine::stream() const
{
    return EngineStreams{playing_.stream(),  buffering_.stream(), position_.stream(),
                         duration_.stream(), tracks_.stream(),    error_.stream()};
}

QCoro::Task<> SwitchableEngine::release()
{
    // A second call returns at once, even if the first is still waiting for its listeners.
    if (released_)
        co_return;
    // Set before the first suspension, so a call made during the wait cannot close the controllers
    // again.
    released_ = true;
    for (Subscription& s : subscriptions_)
        s.cancel();
    // Close all seven and wait until each end has reached its listeners.
    auto remaining = std::make_shared<int>(7);
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> closed = promise->future();
    promise->start();
    // Each close gets a copy that shares one counter, and the call that takes it from 1 to 0
    // finishes the promise.
    auto done = [remaining, promise]() {
        if (--*remaining == 0)
            promise->finish();
    };
    playing_.close(done);
    buffering_.close(done);
    position_.close(done);
    duration_.close(done);
    tracks_.close(done);
    error_.close(done);
    casting_.close(done);
    // Ends may arrive inside the close calls: with four in, the counter is 3 and the coroutine
    // waits; with all seven in, it is 0 and there is nothing to wait for.
    if (*remaining > 0)
        co_await closed;
}

QCoro::Task<> SwitchableEngine::dispose()
{
    // Listeners see their streams end before the inner engine shuts down. This object must live
    // until the wait is over, since inner_ is read afterwards.
    co_await release();
    co_await inner_->dispose();
}

QCoro::Task<> SwitchableEngine::play() { return inner_->play(); }
QCoro::Task<> SwitchableEngine::pause() { return inner_->pause(); }
QCoro::Task<> SwitchableEngine::playOrPause() { return inner_->playOrPause(); }
QCoro::Task<> SwitchableEngine::stop() { return inner_->stop(); }
EngineState SwitchableEngine::state() const { return inner_->state(); }
QCoro::Task<> SwitchableEngine::seek(TimeSpan position) { return inner_->seek(position); }
QCoro::Task<> SwitchableEngine::setVolume(double volume) { return inner_->setVolume(volume); }
QCoro::Task<> SwitchableEngine::setAudioTrack(TrackInfo track) { return inner_->setAudioTrack(std::move(track)); }
QCoro::Task<> SwitchableEngine::setSubtitleTrack(TrackInfo track) { return inner_->setSubtitleTrack(std::move(track)); }
QCoro::Task<> SwitchableEngine::setVideoTrack(TrackInfo track) { return inner_->setVideoTrack(std::move(track)); }
QQuickItem* SwitchableEngine::buildVideo(PictureFit fit, QMarginsF subtitlePadding, SubtitleStyle style)
{
    return inner_->buildVideo(fit, subtitlePadding, std::move(style));
}
void SwitchableEngine::setSubtitlePadding(QMarginsF padding) { inner_->setSubtitlePadding(padding); }
bool SwitchableEngine::supportsTimeshift() const { return inner_->supportsTimeshift(); }
QCoro::Task<> SwitchableEngine::prepareLive(bool isLive, QString address) { return inner_->prepareLive(isLive, std::move(address)); }
QCoro::Task<std::optional<LiveWindow>> SwitchableEngine::liveWindow() { co_return co_await inner_->liveWindow(); }
QCoro::Task<> SwitchableEngine::setCacheSize(int forwardMiB, int backMiB) { return inner_->setCacheSize(forwardMiB, backMiB); }
QCoro::Task<> SwitchableEngine::open(QString address, HttpHeaders headers, std::optional<TimeSpan> start)
{
    return inner_->open(std::move(address), std::move(headers), start);
}

}  // namespace nuvaro
