#pragma once
// The picture behind every screen: the palette's backdrop, cropped to the window's aspect ratio,
// under a veil that is strongest on the left, baked once into one 960-pixel-wide bitmap off the UI
// thread. Until the first bake is done, and after a failed one, the palette's dark background
// colour shows instead. A new bake starts only when the asset, the darkness or the aspect ratio
// (at two decimals) changes; only the newest bake's bitmap is ever shown. In a right-to-left layout
// the bitmap is drawn mirrored, so that the veil is strongest behind the menu on the right.

#include "appearance/app_palette.h"

#include <QFutureWatcher>
#include <QImage>
#include <QQuickItem>
#include <QSize>

namespace nuvaro {

// The bake request's key: asset + "|" + "true"/"false" + "|" + ratio with 2 decimals.
QString backdropKey(const QString& asset, bool dark, double ratio);
// The aspect ratio of a window size (16:9 when the width is not positive).
double backdropRatio(QSizeF windowSize);
// 960 × round(960 / ratio).
QSize backdropBitmapSize(double ratio);
// Decodes the asset (":/" + asset) and paints picture and veil into a bitmap of
// backdropBitmapSize(ratio); a null image when the asset cannot be read. Safe on any thread.
QImage bakeBackdrop(const QString& asset, bool dark, double ratio);

class ThemeBackdrop : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int palette READ paletteIndex WRITE setPaletteIndex NOTIFY paletteChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)
    Q_PROPERTY(QString bakeKey READ bakeKey NOTIFY bakeKeyChanged)
    Q_PROPERTY(QSize bitmapSize READ bitmapSize NOTIFY bitmapChanged)
    Q_PROPERTY(int bakesStarted READ bakesStarted NOTIFY bakeKeyChanged)
    Q_PROPERTY(bool hasBitmap READ hasBitmap NOTIFY bitmapChanged)
public:
    explicit ThemeBackdrop(QQuickItem* parent = nullptr);
    ~ThemeBackdrop() override;

    int paletteIndex() const { return int(palette_); }
    void setPaletteIndex(int index);
    AppPalette palette() const { return palette_; }
    bool dark() const { return dark_; }
    void setDark(bool dark);
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool mirrored);
    QString bakeKey() const { return key_; }
    QSize bitmapSize() const { return bitmap_.size(); }
    bool hasBitmap() const { return !bitmap_.isNull(); }
    int bakesStarted() const { return bakesStarted_; }
    const QImage& bitmap() const { return bitmap_; }
    // Replaces the asset path of the current palette (tests use a missing or damaged one).
    void setAssetOverride(const QString& asset);

signals:
    void paletteChanged();
    void darkChanged();
    void mirroredChanged();
    void bakeKeyChanged();
    void bitmapChanged();
    // A bake finished and its result (a bitmap or none) is shown.
    void bakeShown();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;
    void releaseResources() override;

private:
    void requestBake();
    QString asset() const;

    AppPalette palette_ = AppPalette::mint;
    bool dark_ = true;
    bool mirrored_ = false;
    QString assetOverride_;
    QString key_;
    QImage bitmap_;
    int generation_ = 0;
    int bakesStarted_ = 0;
    bool bitmapDirty_ = false;
    bool inTree_ = false;
    QMetaObject::Connection widthConnection_;
    QMetaObject::Connection heightConnection_;
};

}  // namespace nuvaro
