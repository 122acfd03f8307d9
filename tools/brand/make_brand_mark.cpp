// Paints the product's square mark into assets/brand/brovia-mark.png.
//   nuvaro-brand-mark OUTPUT_FOLDER
// The mark is a rounded square (corner radius 8 at 48 logical pixels, so it carries its own rounded
// corners) filled with a deep blue-to-teal gradient, and a geometric "N" of three rounded strokes:
// two white uprights and a diagonal in a warm accent that reads as a forward movement. It is drawn
// at 288 × 288, twice the largest decode size in use, with transparent corners.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

constexpr int S = 288;

void paint(QImage& image)
{
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The tile: radius 8 of 48.
    const qreal radius = S * 8.0 / 48.0;
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, S, S), radius, radius);
    QLinearGradient base(QPointF(0, 0), QPointF(S, S));
    base.setColorAt(0.0, QColor(0x1B, 0x2A, 0x6B));
    base.setColorAt(0.55, QColor(0x14, 0x4E, 0x8C));
    base.setColorAt(1.0, QColor(0x0E, 0x8A, 0x8F));
    p.fillPath(tile, base);
    p.setClipPath(tile);

    // A soft light from the top left, and a faint ring that frames the letter.
    QRadialGradient glow(QPointF(S * 0.28, S * 0.22), S * 0.75);
    glow.setColorAt(0.0, QColor(255, 255, 255, 60));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, S, S), glow);
    p.setPen(QPen(QColor(255, 255, 255, 28), S * 0.02));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(S * 0.5, S * 0.5), S * 0.36, S * 0.36);

    // The letter: uprights from (left, top) to (left, bottom) and (right, top) to (right, bottom),
    // the diagonal from the top of the left one to the bottom of the right one.
    const qreal stroke = S * 0.115;
    const qreal left = S * 0.32;
    const qreal right = S * 0.68;
    const qreal top = S * 0.28;
    const qreal bottom = S * 0.72;
    QPen upright(QColor(0xF5, 0xF8, 0xFF), stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(upright);
    p.drawLine(QPointF(left, top), QPointF(left, bottom));
    p.drawLine(QPointF(right, top), QPointF(right, bottom));
    QLinearGradient warm(QPointF(left, top), QPointF(right, bottom));
    warm.setColorAt(0.0, QColor(0xFF, 0xC8, 0x57));
    warm.setColorAt(1.0, QColor(0xFF, 0x7A, 0x59));
    p.setPen(QPen(QBrush(warm), stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(left, top), QPointF(right, bottom));
    p.end();
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: nuvaro-brand-mark OUTPUT_FOLDER\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    QImage image(S, S, QImage::Format_ARGB32_Premultiplied);
    paint(image);
    const QString path = out.filePath(QStringLiteral("brovia-mark.png"));
    if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG", 0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
