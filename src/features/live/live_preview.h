#pragma once
// The live page's two-step selection: the first selection of a channel previews it, the second
// opens the player page with the running preview player lent to it, or, after a failed
// preview, with a player of its own and the preview restarted afterwards.

#include "data/library_records.h"
#include "playback/preview_handover.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace nuvaro::live {

// The shell's preview holder as the page uses it.
class PreviewPort {
public:
    virtual ~PreviewPort() = default;
    virtual void setChannelId(const QString& id) = 0;
    virtual std::optional<QString> channelId() const = 0;
    // Whether a player and its video controller are held.
    virtual bool hasPlayback() const = 0;
    // The held player lent for one full-screen playback.
    virtual std::shared_ptr<SharedPlayback> share(const QString& channelId) = 0;
    // Creates the player and its video controller when missing, sets the volume to 100 and
    // opens the channel with its headers; completes once playback has begun. Fails when any of
    // it fails, and when the stream ends before its playback began (it could not be opened).
    virtual QCoro::Task<> open(LibraryChannel channel) = 0;
    // Empties the holder and disposes of its player.
    virtual QCoro::Task<> close() = 0;
};

// The port over the shell's LivePreviewHolder. A missing player is made with `configuration`;
// `makeVideo` binds a video controller to a new player (it throws when there is none).
class HolderPreviewPort final : public PreviewPort {
public:
    using VideoFactory = std::function<platform::VideoOutput*(MpvPlayer*)>;
    HolderPreviewPort(LivePreviewHolder& holder, VideoFactory makeVideo, PlayerConfiguration configuration = {});

    void setChannelId(const QString& id) override { holder_.channelId = id; }
    std::optional<QString> channelId() const override { return holder_.channelId; }
    bool hasPlayback() const override { return holder_.player && holder_.videoController; }
    std::shared_ptr<SharedPlayback> share(const QString& channelId) override;
    QCoro::Task<> open(LibraryChannel channel) override;
    QCoro::Task<> close() override { return holder_.close(); }

private:
    LivePreviewHolder& holder_;
    VideoFactory makeVideo_;
    PlayerConfiguration configuration_;
};

class LivePreviewController : public QObject {
    Q_OBJECT
public:
    // The shell's play: completes when the player page it opened has closed again.
    using PlayFunction = std::function<QCoro::Task<>(LibraryChannel channel, std::optional<QRectF> from,
                                                     std::shared_ptr<SharedPlayback> shared)>;
    using DelayFunction = std::function<QCoro::Task<>(int ms)>;

    static constexpr int kStopSettleMs = 700;
    static constexpr int kRestartDelayMs = 500;

    LivePreviewController(PreviewPort& port, PlayFunction play, QObject* parent = nullptr);

    // Waits for the restart pauses; a timer by default, a fake in tests.
    void setDelay(DelayFunction delay) { delay_ = std::move(delay); }
    // The list the preview channel is looked up in after a full-screen playback.
    void setChannels(QList<LibraryChannel> channels) { channels_ = std::move(channels); }
    // The preview box's rectangle in global coordinates, while laid out.
    void setPreviewRect(std::optional<QRectF> rect) { previewRect_ = rect; }
    // Makes a channel the preview channel without starting anything (the holder names it).
    void adoptPreviewChannel(const LibraryChannel& channel);

    const std::optional<LibraryChannel>& previewChannel() const { return previewChannel_; }
    bool previewFailed() const { return previewFailed_; }

    // After this, no waited step touches the state any more.
    void dispose() { mounted_ = false; }
    bool mounted() const { return mounted_; }

    QCoro::Task<> select(LibraryChannel channel);
    QCoro::Task<> startPreview(LibraryChannel channel);
    QCoro::Task<> stopPreview();

signals:
    // Preview channel or failed flag changed.
    void changed();

private:
    PreviewPort& port_;
    PlayFunction play_;
    DelayFunction delay_;
    QList<LibraryChannel> channels_;
    std::optional<QRectF> previewRect_;
    std::optional<LibraryChannel> previewChannel_;
    bool previewFailed_ = false;
    bool mounted_ = true;
    quint64 startNumber_ = 0;  // only the latest start's failure counts
};

}  // namespace nuvaro::live
