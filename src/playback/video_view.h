#pragma once
// The view of a player's video output: the picture in its fit on black, with the subtitle
// text that libmpv reports drawn over it. While it is on screen and the player plays, it keeps
// the display awake; when the application is suspended or hidden it pauses the player.

#include "platform/video_output.h"
#include "playback/engine_types.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QVariantAnimation>

#include <memory>

namespace nuvaro {
namespace platform {
class VideoOutput;
class WakeLock;
}  // namespace platform
class MpvPlayer;

// Subtitle lines as they are drawn: split into lines, each trimmed, blank lines dropped.
QStringList subtitleLines(const QString& text);
// The factor subtitles are scaled by on a view of this size: the square root of its area over
// full HD, at most 1.
qreal subtitleScale(const QSizeF& viewSize);
// Where the picture goes in the view for a fit, and which part of the picture is shown.
struct PicturePlacement {
    QRectF target;  // in the view
    QRectF source;  // in the picture, in pixels
};
PicturePlacement placePicture(const QSizeF& picture, const QSizeF& view, PictureFit fit);

class SubtitleLayer : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit SubtitleLayer(QQuickItem* parent = nullptr);
    void setText(const QString& text);
    void setStyle(const SubtitleStyle& style);
    void setPadding(const QMarginsF& padding);
    QMarginsF padding() const { return padding_; }
    const QStringList& lines() const { return lines_; }
    void paint(QPainter* painter) override;

private:
    QStringList lines_;
    SubtitleStyle style_;
    QMarginsF padding_;
};

class VideoView : public QQuickItem {
    Q_OBJECT
public:
    VideoView(MpvPlayer* player, platform::VideoOutput* output, PictureFit fit, const QMarginsF& subtitlePadding,
              const SubtitleStyle& style, QQuickItem* parent = nullptr);
    ~VideoView() override;

    PictureFit fit() const { return fit_; }
    void setFit(PictureFit fit);
    // Moves the subtitles to the padding over 100 ms.
    void setSubtitlePadding(const QMarginsF& padding);
    QMarginsF subtitlePadding() const { return subtitles_->padding(); }
    SubtitleLayer* subtitleLayer() const { return subtitles_; }
    bool keepsDisplayAwake() const;
    platform::VideoOutput* output() const { return output_; }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void releaseResources() override;

private:
    void updateWakeLock();
    void frameArrived();
    void frameShown();

    QPointer<MpvPlayer> player_;
    QPointer<platform::VideoOutput> output_;
    PictureFit fit_;
    SubtitleLayer* subtitles_ = nullptr;
    QVariantAnimation paddingAnimation_;
    platform::WakeLock* wakeLock_ = nullptr;
    bool frameInFlight_ = false;
    bool framePending_ = false;
    QTimer frameTimeout_;
    QMetaObject::Connection swapped_;
};

}  // namespace nuvaro
