/*
 * Paints a picture and a colour veil into a bitmap on a worker thread, then draws that bitmap
 * through the scene graph. Changes of palette, darkness, override, window or window size lead to
 * requestBake(), which starts a bake when the key differs from the last one. The result returns to
 * the item's thread, where a generation number decides whether it is still wanted.
 * updatePaintNode() then uploads it as a texture, guarded by a dirty flag.
 */
#include "appearance/theme_backdrop.h"

#include <QFile>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QtConcurrent>

#include <cmath>

namespace nuvaro {

// Two decimals make close ratios share a bake: 1920×1080 (1.7778) and 1366×768 (1.7786) both give
// "1.78".
QString backdropKey(const QString& asset, bool dark, double ratio)
{
    return asset + QLatin1Char('|') + (dark ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('|') +
           QString::number(ratio, 'f', 2);
}

double backdropRatio(QSizeF windowSize)
{
    if (windowSize.width() > 0 && windowSize.height() > 0)
        return windowSize.width() / windowSize.height();
    return 16.0 / 9.0;
}

QSize backdropBitmapSize(double ratio)
{
    // A ratio of 1.6 gives 960×600.
    return QSize(960, int(std::lround(960.0 / ratio)));
}

QImage bakeBackdrop(const QString& asset, bool dark, double ratio)
{
    QImage picture;
    {
        QImageReader reader(QStringLiteral(":/") + asset);
        picture = reader.read();
    }  // the decoder is released here
    if (picture.isNull())
        return QImage();
    const QSize size = backdropBitmapSize(ratio);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    // An extreme ratio can round the height to 0, which yields a null image that cannot be painted
    // on.
    if (out.isNull())
        return QImage();
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Cover: scale to fill, crop the rest, aligned at (0.35, 0) on a −1…1 scale.
    const double scale = std::max(double(size.width()) / picture.width(), double(size.height()) / picture.height());
    const QSizeF drawn(picture.width() * scale, picture.height() * scale);
    const double ax = 0.35;
    const double ay = 0.0;
    // The overhang is negative, so x shifts the picture left. A 1920×800 picture on 960×540 scales
    // by 0.675 to 1296×540; x = −336 × 0.675 = −226.8, cutting about 227 pixels on the left and
    // 109 on the right.
    const double x = (size.width() - drawn.width()) * (ax + 1.0) / 2.0;
    const double y = (size.height() - drawn.height()) * (ay + 1.0) / 2.0;
    p.drawImage(QRectF(QPointF(x, y), drawn), picture);
    picture = QImage();  // the decoded picture is not needed any more

    // Start and end share y = 0, so the veil varies only from left to right. The dark one falls
    // from about 85% opacity to 52% and 27%.
    QLinearGradient veil(0, 0, size.width(), 0);
    if (dark) {
        veil.setColorAt(0.0, QColor::fromRgba(0xD9090C16));
        veil.setColorAt(0.55, QColor::fromRgba(0x85090C16));
        veil.setColorAt(1.0, QColor::fromRgba(0x45090C16));
    } else {
        veil.setColorAt(0.0, QColor::fromRgba(0xEFF5F6FA));
        veil.setColorAt(0.55, QColor::fromRgba(0xD9F5F6FA));
        veil.setColorAt(1.0, QColor::fromRgba(0xAFF5F6FA));
    }
    p.fillRect(out.rect(), veil);
    p.end();
    return out;
}

ThemeBackdrop::ThemeBackdrop(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setAcceptedMouseButtons(Qt::NoButton);
}

ThemeBackdrop::~ThemeBackdrop()
{
    ++generation_;  // a running bake drops its result
}

void ThemeBackdrop::setPaletteIndex(int index)
{
    const AppPalette p = appPalette::fromIndex(index);
    if (p == palette_)
        return;
    // Read before palette_ changes, because asset() depends on it. With an override set both
    // values are equal and no bake is requested.
    const QString oldAsset = asset();
    palette_ = p;
    emit paletteChanged();
    update();  // the plain colour follows the palette at once
    if (asset() != oldAsset)
        requestBake();
}

void ThemeBackdrop::setDark(bool dark)
{
    if (dark == dark_)
        return;
    dark_ = dark;
    emit darkChanged();
    requestBake();
}

void ThemeBackdrop::setAssetOverride(const QString& asset)
{
    // An empty path switches back to the palette's own picture.
    assetOverride_ = asset;
    requestBake();
}

QString ThemeBackdrop::asset() const
{
    return assetOverride_.isEmpty() ? appPalette::asset(palette_) : assetOverride_;
}

void ThemeBackdrop::componentComplete()
{
    // The base call must come first: until it has run, isComponentComplete() is false and
    // requestBake() returns at once.
    QQuickItem::componentComplete();
    requestBake();
}

void ThemeBackdrop::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // The item may move straight from one window to another, so the old window's size signals must
    // stop triggering bakes.
    disconnect(widthConnection_);
    disconnect(heightConnection_);
    QQuickWindow* w = value.window;
    inTree_ = w != nullptr;
    if (!w) {
        ++generation_;
        return;
    }
    widthConnection_ = connect(w, &QWindow::widthChanged, this, &ThemeBackdrop::requestBake);
    heightConnection_ = connect(w, &QWindow::heightChanged, this, &ThemeBackdrop::requestBake);
    // A texture belongs to the scene graph of the window it was created for, so the new window
    // needs its own upload even if the bitmap stays the same.
    bitmapDirty_ = true;
    requestBake();
}

void ThemeBackdrop::requestBake()
{
    if (!isComponentComplete() || !window())
        return;
    const double ratio = backdropRatio(window()->size());
    const QString path = asset();
    const QString key = backdropKey(path, dark_, ratio);
    if (key == key_)
        return;
    key_ = key;
    ++bakesStarted_;
    // If a second request raises generation_ from 5 to 6 while the first bake runs, the first
    // returns with mine = 5 and is dropped.
    const int mine = ++generation_;
    emit bakeKeyChanged();

    QPointer<ThemeBackdrop> self(this);
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [self, watcher, mine]() {
        QImage result = watcher->result();
        watcher->deleteLater();
        if (!self || !self->inTree_ || self->generation_ != mine)
            return;  // superseded or gone: the new bitmap is dropped with `result`
        self->bitmap_ = std::move(result);  // a failed bake clears the bitmap
        self->bitmapDirty_ = true;
        self->update();
        emit self->bitmapChanged();
        emit self->bakeShown();
    });
    // The job gets copies only; capturing dark_ would capture the item itself and read it from the
    // worker thread.
    const bool dark = dark_;
    // Set after connect(), so that a bake that ends quickly cannot finish unnoticed.
    watcher->setFuture(QtConcurrent::run([path, dark, ratio]() { return bakeBackdrop(path, dark, ratio); }));
}

void ThemeBackdrop::setMirrored(bool mirrored)
{
    if (mirrored == mirrored_)
        return;
    mirrored_ = mirrored;
    update();  // the same bitmap, drawn the other way round
    emit mirroredChanged();
}

// Called on the render thread while the UI thread is blocked, which is why bitmap_ and
// bitmapDirty_ are used without a lock. The old node is reused if it has the needed kind,
// otherwise deleted and replaced.
QSGNode* ThemeBackdrop::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    QQuickWindow* w = window();
    if (!w) {
        delete old;
        return nullptr;
    }
    const bool wantImage = !bitmap_.isNull();
    auto* imageNode = dynamic_cast<QSGImageNode*>(old);
    auto* rectNode = dynamic_cast<QSGRectangleNode*>(old);
    if (wantImage) {
        if (!imageNode) {
            delete old;
            imageNode = w->createImageNode();
            imageNode->setOwnsTexture(true);
            // A new node has no texture yet, even when the bitmap was uploaded before.
            bitmapDirty_ = true;
        }
        if (bitmapDirty_) {
            // The node owns the texture: replacing it releases the previous one.
            imageNode->setTexture(w->createTextureFromImage(bitmap_));
            bitmapDirty_ = false;
        }
        imageNode->setFiltering(QSGTexture::Linear);
        imageNode->setTextureCoordinatesTransform(mirrored_ ? QSGImageNode::MirrorHorizontally
                                                            : QSGImageNode::NoTransform);
        imageNode->setRect(boundingRect());
        return imageNode;
    }
    if (!rectNode) {
        delete old;
        rectNode = w->createRectangleNode();
    }
    rectNode->setColor(appPalette::darkBackground(palette_));
    rectNode->setRect(boundingRect());
    return rectNode;
}

void ThemeBackdrop::releaseResources()
{
    // bitmap_ stays in memory, so the next paint can upload it again without a bake.
    bitmapDirty_ = true;
}

}  // namespace nuvaro
