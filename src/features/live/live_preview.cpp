/*
 * Runs the preview player and the step from preview to full screen. LivePreviewController decides
 * what to start, lend or stop, and HolderPreviewPort carries that out on the shared holder. The
 * steps are coroutines, so the controller can be disposed of or destroyed during a wait; they look
 * at the guarded pointer and the mounted flag before touching state again.
 */
#include "features/live/live_preview.h"

#include "base/errors.h"

#include <QCoroTimer>
#include <QScopeGuard>

#include <chrono>

namespace nuvaro::live {

HolderPreviewPort::HolderPreviewPort(LivePreviewHolder& holder, VideoFactory makeVideo, PlayerConfiguration configuration)
    : holder_(holder), makeVideo_(std::move(makeVideo)), configuration_(std::move(configuration))
{
}

std::shared_ptr<SharedPlayback> HolderPreviewPort::share(const QString& channelId)
{
    auto shared = std::make_shared<SharedPlayback>();
    shared->player = holder_.player;
    shared->videoController = holder_.videoController;
    shared->channelId = channelId;
    return shared;
}

QCoro::Task<> HolderPreviewPort::open(LibraryChannel channel)
{
    if (!holder_.player)
        holder_.player = new MpvPlayer(configuration_);
    if (!holder_.videoController && makeVideo_)
        holder_.videoController = makeVideo_(holder_.player.data());
    holder_.player->setProperty("volume", QStringLiteral("100"));
    MediaItem item;
    item.address = channel.url;
    for (auto it = channel.headers.cbegin(); it != channel.headers.cend(); ++it)
        item.headers.emplace_back(it.key(), it.value());
    // The holder may drop its player during the wait below; the guarded pointer then turns null,
    // and the loop ends without an error.
    QPointer<MpvPlayer> player = holder_.player;
    bool began = false;
    const QMetaObject::Connection started =
        QObject::connect(player.data(), &MpvPlayer::playbackRestarted, player.data(), [&began] { began = true; });
    // The slot writes to a local of this coroutine, so the connection must not outlive it, whether
    // it returns or throws.
    auto disconnect = qScopeGuard([&] { QObject::disconnect(started); });
    player->open(item);
    // libmpv opens the stream on its own: the start has failed when the stream ends before its
    // playback began. A later start on the same player ends this wait too, either way.
    while (player && !began && !player->endReached())
        co_await QCoro::sleepFor(std::chrono::milliseconds(40));
    if (player && !began)
        throw CodedError(QStringLiteral("preview_failed"));
}

LivePreviewController::LivePreviewController(PreviewPort& port, PlayFunction play, QObject* parent)
    : QObject(parent), port_(port), play_(std::move(play)), delay_([](int ms) -> QCoro::Task<> {
          co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
      })
{
}

void LivePreviewController::adoptPreviewChannel(const LibraryChannel& channel)
{
    previewChannel_ = channel;
    emit changed();
}

QCoro::Task<> LivePreviewController::select(LibraryChannel channel)
{
    QPointer<LivePreviewController> self(this);
    if (!previewChannel_ || previewChannel_->id != channel.id) {
        co_await startPreview(std::move(channel));
        co_return;
    }
    // Taken before the first wait, so that both ways of playing start from the rectangle at the
    // time of selection.
    const std::optional<QRectF> from = previewRect_;
    if (port_.hasPlayback() && !previewFailed_) {
        std::shared_ptr<SharedPlayback> shared = port_.share(channel.id);
        co_await play_(channel, from, shared);
        // The pointer is tested first, because mounted_ is a member and cannot be read once the
        // object is gone.
        if (!self || !mounted_)
            co_return;
        // The id in the shared record can change during full-screen playback. The preview channel
        // then follows it, provided the id is in the current list; otherwise it stays as it was.
        if (shared->channelId != channel.id) {
            for (const LibraryChannel& c : std::as_const(channels_)) {
                if (c.id == shared->channelId) {
                    previewChannel_ = c;
                    emit changed();
                    break;
                }
            }
        }
        co_return;
    }
    // Closing leaves previewChannel_ set, which the restart at the end depends on.
    co_await stopPreview();
    co_await delay_(kStopSettleMs);
    if (!self || !mounted_)
        co_return;
    co_await play_(channel, from, nullptr);
    if (!self || !mounted_ || !previewChannel_)
        co_return;
    co_await delay_(kRestartDelayMs);
    if (!self || !mounted_ || !previewChannel_)
        co_return;
    co_await startPreview(*previewChannel_);
}

QCoro::Task<> LivePreviewController::startPreview(LibraryChannel channel)
{
    QPointer<LivePreviewController> self(this);
    // If start 1 fails after start 2 has begun, 1 no longer equals startNumber_ and the failure is
    // dropped, so it cannot mark the newer channel as failed.
    const quint64 number = ++startNumber_;
    // The id and the copy are taken here because the channel is moved away in the open call.
    port_.setChannelId(channel.id);
    previewChannel_ = channel;
    previewFailed_ = false;
    emit changed();
    try {
        co_await port_.open(std::move(channel));
    } catch (...) {
        // A later start has taken over the player: its own outcome counts, not this one's.
        if (self && mounted_ && number == startNumber_) {
            previewFailed_ = true;
            emit changed();
        }
    }
}

QCoro::Task<> LivePreviewController::stopPreview()
{
    if (mounted_)
        emit changed();
    co_await port_.close();
}

}  // namespace nuvaro::live
