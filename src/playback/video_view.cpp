/*
 * Draws a player's frames through the Qt Quick scene graph, with the subtitle text painted by a
 * child item above them. A frame signal from the output requests an update, updatePaintNode takes
 * the newest frame on the render side, and the window's swap signal, or a timeout, lets the next
 * one through. The output, not this view, holds the frames, so the view gives up its claim as a
 * consumer when it is destroyed, leaves its window or is told to free its resources. Wake lock
 * state is recomputed from visibility, window and player state whenever one of them reports a
 * change.
 */
#include "playback/video_view.h"

#include "platform/video_output.h"
#include "platform/wake_lock.h"
#include "playback/mpv_player.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGTexture>

#include <cmath>
#include <map>
#include <utility>

namespace nuvaro {

QStringList subtitleLines(const QString& text)
{
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

qreal subtitleScale(const QSizeF& viewSize)
{
    // Negative sides count as 0, so the square root never sees a negative area. A 1280x720 view
    // gives sqrt(921600 / 2073600), about 0.67.
    const qreal area = std::max<qreal>(0, viewSize.width()) * std::max<qreal>(0, viewSize.height());
    return std::min<qreal>(1.0, std::sqrt(area / 2073600.0));
}

PicturePlacement placePicture(const QSizeF& picture, const QSizeF& view, PictureFit fit)
{
    PicturePlacement p;
    p.source = QRectF(QPointF(0, 0), picture);
    // With nothing to show or nowhere to show it, the target is empty; returning here also keeps
    // the divisions below away from zero.
    if (picture.isEmpty() || view.isEmpty()) {
        p.target = QRectF();
        return p;
    }
    if (fit == PictureFit::Fill) {
        p.target = QRectF(QPointF(0, 0), view);
        return p;
    }
    const qreal sx = view.width() / picture.width();
    const qreal sy = view.height() / picture.height();
    if (fit == PictureFit::Contain) {
        // The smaller factor makes the whole picture fit. 1920x1080 in a 960x960 view: factors 0.5
        // and 0.89, so the picture is 960x540 and starts at y = 210.
        const qreal s = std::min(sx, sy);
        const QSizeF size(picture.width() * s, picture.height() * s);
        p.target = QRectF(QPointF((view.width() - size.width()) / 2, (view.height() - size.height()) / 2), size);
        return p;
    }
    // Cover: the view is filled, the picture centred and cropped.
    const qreal s = std::max(sx, sy);
    // The view's size measured in picture pixels. 1920x1080 in a 960x960 view: the factor is 0.89,
    // so 1080x1080 pixels are shown, starting at x = 420.
    const QSizeF shown(view.width() / s, view.height() / s);
    p.target = QRectF(QPointF(0, 0), view);
    p.source = QRectF(QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2), shown);
    return p;
}

SubtitleLayer::SubtitleLayer(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void SubtitleLayer::setText(const QString& text)
{
    QStringList lines = subtitleLines(text);
    // Comparing the cleaned lines avoids a repaint when only blank lines or outer spaces differ.
    if (lines == lines_)
        return;
    lines_ = std::move(lines);
    update();
}

void SubtitleLayer::setStyle(const SubtitleStyle& style)
{
    style_ = style;
    update();
}

void SubtitleLayer::setPadding(const QMarginsF& padding)
{
    padding_ = padding;
    update();
}

void SubtitleLayer::paint(QPainter* painter)
{
    if (lines_.isEmpty())
        return;
    const qreal scale = subtitleScale(size());
    QFont font;
    if (!style_.fontFamily.isEmpty())
        font.setFamily(style_.fontFamily);
    // QFont rejects pixel sizes below 1, which a tiny view would otherwise produce.
    font.setPixelSize(std::max(1, int(std::lround(style_.fontPixelSize * scale))));
    font.setWeight(QFont::Weight(style_.fontWeight));
    const QFontMetricsF metrics(font);
    const QRectF area = QRectF(QPointF(0, 0), size()).marginsRemoved(padding_);
    const qreal lineHeight =
        style_.lineHeight > 0 ? font.pixelSize() * style_.lineHeight : metrics.lineSpacing();
    // Each line sits in the middle of its line box.
    const qreal lead = (lineHeight - metrics.height()) / 2;
    // The block is anchored at the bottom of the padded area and grows upwards: with the bottom at
    // 700 and two lines of 40, the first box starts at 620.
    qreal y = area.bottom() - lineHeight * lines_.size();
    QPainterPath path;
    QPainterPath boxes;
    const qreal inset = font.pixelSize() * 0.25;
    for (const QString& line : lines_) {
        const qreal w = metrics.horizontalAdvance(line);
        const qreal x = area.left() + (area.width() - w) / 2;
        path.addText(QPointF(x, y + lead + metrics.ascent()), font, line);
        boxes.addRect(QRectF(x - inset, y, w + 2 * inset, lineHeight));
        y += lineHeight;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    // Merging the boxes into one outline avoids antialiased seams where two lines meet.
    if (style_.backgroundColor.alpha() > 0)
        painter->fillPath(boxes.simplified(), style_.backgroundColor);
    if (style_.outlineWidth > 0) {
        // The pen is centred on the glyph edge, so half of it falls inside and is covered by the
        // fill drawn afterwards. Doubling the width leaves outlineWidth * scale visible outside,
        // which is why the outline must come first.
        painter->setPen(QPen(style_.outlineColor, style_.outlineWidth * 2 * scale, Qt::SolidLine, Qt::RoundCap,
                             Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(style_.color);
    painter->drawPath(path);
}

namespace {

// Keeps the textures alive as long as the node that draws them. The child nodes belong to the
// scene graph tree and are deleted with this node.
class PictureNode : public QSGNode {
public:
    QSGRectangleNode* background = nullptr;
    QSGImageNode* picture = nullptr;
    std::map<unsigned int, std::unique_ptr<QSGTexture>> textures;  // by OpenGL texture name
    std::unique_ptr<QSGTexture> imageTexture;
    // Serial of the frame last handled, used to avoid uploading an unchanged image again.
    quint64 serial = 0;
    QSize frameSize;
};

}  // namespace

VideoView::VideoView(MpvPlayer* player, platform::VideoOutput* output, PictureFit fit, const QMarginsF& subtitlePadding,
                     const SubtitleStyle& style, QQuickItem* parent)
    : QQuickItem(parent), player_(player), output_(output), fit_(fit)
{
    // Without this flag Qt Quick never calls updatePaintNode.
    setFlag(ItemHasContents);
    setClip(true);
    subtitles_ = new SubtitleLayer(this);
    subtitles_->setStyle(style);
    subtitles_->setPadding(subtitlePadding);
    subtitles_->setZ(1);
    paddingAnimation_.setDuration(100);
    connect(&paddingAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // QVariantAnimation can interpolate a QRectF but not a QMarginsF, so width and height here
        // hold the right and bottom margins, not a size.
        const QRectF r = v.toRectF();  // the margins carried as left, top, right, bottom
        subtitles_->setPadding(QMarginsF(r.left(), r.top(), r.width(), r.height()));
    });
    wakeLock_ = new platform::WakeLock(QStringLiteral("Playing video"), this);
    if (output_)
        connect(output_, &platform::VideoOutput::frameReady, this, &VideoView::frameArrived);
    // A frame the window has not drawn within this time no longer holds back the next one
    // (a hidden window draws nothing).
    frameTimeout_.setSingleShot(true);
    frameTimeout_.setInterval(100);
    connect(&frameTimeout_, &QTimer::timeout, this, &VideoView::frameShown);
    if (player_) {
        subtitles_->setText(player_->subtitleText());
        connect(player_, &MpvPlayer::subtitleTextChanged, subtitles_, &SubtitleLayer::setText);
        connect(player_, &MpvPlayer::playingChanged, this, &VideoView::updateWakeLock);
        connect(player_, &MpvPlayer::disposing, this, [this]() {
            wakeLock_->setHeld(false);
            update();
        });
    }
    connect(this, &QQuickItem::visibleChanged, this, &VideoView::updateWakeLock);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Merely losing focus (inactive) does not pause. The exception is swallowed because it
        // must not escape into Qt's signal delivery.
        if ((state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) && player_ && !player_->isDisposed()
            && player_->playing()) {
            try {
                player_->setFlag("pause", true);
            } catch (...) {
            }
        }
    });
}

VideoView::~VideoView()
{
    if (output_)
        output_->releaseConsumer(this);
}

void VideoView::frameArrived()
{
    // One frame at a time: asking the window for another while its render thread still draws
    // the last one would hold the UI thread in the scene graph's sync until it is done. The
    // newest frame is taken when the window has shown the one before.
    if (frameInFlight_) {
        // A flag, not a count: three frames arriving during one draw lead to a single further
        // update, which takes the newest.
        framePending_ = true;
        return;
    }
    frameInFlight_ = true;
    frameTimeout_.start();
    update();
}

void VideoView::frameShown()
{
    frameTimeout_.stop();
    // Must be cleared before frameArrived is called, or that call would only mark the frame as
    // pending again.
    frameInFlight_ = false;
    if (std::exchange(framePending_, false))
        frameArrived();
}

void VideoView::setFit(PictureFit fit)
{
    if (fit == fit_)
        return;
    fit_ = fit;
    update();
}

void VideoView::setSubtitlePadding(const QMarginsF& padding)
{
    // Starting from the padding now in effect lets a call made in mid-animation carry on from
    // there without a jump.
    const QMarginsF from = subtitles_->padding();
    paddingAnimation_.stop();
    paddingAnimation_.setStartValue(QRectF(from.left(), from.top(), from.right(), from.bottom()));
    paddingAnimation_.setEndValue(QRectF(padding.left(), padding.top(), padding.right(), padding.bottom()));
    paddingAnimation_.start();
}

bool VideoView::keepsDisplayAwake() const { return wakeLock_->isHeld(); }

void VideoView::updateWakeLock()
{
    const bool shown = isVisible() && window() != nullptr;
    wakeLock_->setHeld(shown && player_ && !player_->isDisposed() && player_->playing());
}

void VideoView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The layer has no anchors, so it gets its size only here.
    subtitles_->setSize(newGeometry.size());
    update();
}

void VideoView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // Swaps of the window being left must no longer count as this view's frames.
        disconnect(swapped_);
        // frameSwapped can be emitted on the render thread; the queued connection runs frameShown
        // on the view's own thread, where its timer and flags live.
        if (value.window)
            swapped_ = connect(value.window, &QQuickWindow::frameSwapped, this, &VideoView::frameShown,
                               Qt::QueuedConnection);
        if (!value.window && output_)
            output_->releaseConsumer(this);
        updateWakeLock();
    }
}

void VideoView::releaseResources()
{
    if (output_)
        output_->releaseConsumer(this);
}

// Runs on the render thread while the GUI thread is blocked, so members can be read without
// locking. The node is created once and reused for later frames.
QSGNode* VideoView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<PictureNode*>(old);
    if (!node) {
        node = new PictureNode;
        node->background = window()->createRectangleNode();
        node->background->setColor(Qt::black);
        node->appendChildNode(node->background);
    }
    const QRectF bounds = boundingRect();
    node->background->setRect(bounds);

    platform::VideoOutput::Frame frame;
    if (output_ && player_ && !player_->isDisposed())
        frame = output_->acquireFrame(this);

    QSGTexture* texture = nullptr;
    if (frame.texture) {
        auto& t = node->textures[frame.texture];
        // One wrapper is kept per texture name, so an output that alternates between textures does
        // not rebuild them each frame; a changed size forces a new wrapper.
        if (!t || t->textureSize() != frame.size)
            t.reset(QNativeInterface::QSGOpenGLTexture::fromNative(frame.texture, window(), frame.size));
        texture = t.get();
    } else if (!frame.image.isNull()) {
        if (frame.serial != node->serial || !node->imageTexture)
            node->imageTexture.reset(window()->createTextureFromImage(frame.image));
        texture = node->imageTexture.get();
    }
    // Stored only after the comparison above; set any earlier, a new image would look already
    // uploaded.
    node->serial = frame.serial;

    if (!texture) {
        if (node->picture) {
            // An image node needs a texture, so without a frame it is removed and only the black
            // background remains.
            node->removeChildNode(node->picture);
            delete node->picture;
            node->picture = nullptr;
        }
        return node;
    }
    if (!node->picture) {
        node->picture = window()->createImageNode();
        // The textures belong to PictureNode; an owning image node would delete them a second
        // time.
        node->picture->setOwnsTexture(false);
        node->appendChildNode(node->picture);
    }
    // Low filter quality: plain bilinear scaling.
    node->picture->setFiltering(QSGTexture::Linear);
    // Set on every pass, since the texture may have been replaced above.
    node->picture->setTexture(texture);
    const PicturePlacement place = placePicture(QSizeF(frame.size), bounds.size(), fit_);
    node->picture->setRect(place.target.translated(bounds.topLeft()));
    node->picture->setSourceRect(place.source);
    return node;
}

}  // namespace nuvaro
