// Paints the picture of a film or series without a cover into assets/brand/cover-missing.jpg.
//   nuvaro-cover-missing OUTPUT_FOLDER
// A 2:3 cover, 480 × 720 (twice the width pictures are decoded at), shown cropped to cover: a deep
// slate gradient with a soft light from the top, a strip of film with its perforations along both
// edges, and in the middle a rounded frame holding a play triangle, all in muted greys that leave
// a white caption readable along the bottom. It carries no text, so it suits every language.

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

constexpr int W = 480;
constexpr int H = 720;

void paint(QImage& image)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient base(QPointF(0, 0), QPointF(W * 0.4, H));
    base.setColorAt(0.0, QColor(0x2A, 0x31, 0x3F));
    base.setColorAt(0.6, QColor(0x1A, 0x1F, 0x2A));
    base.setColorAt(1.0, QColor(0x10, 0x13, 0x1A));
    p.fillRect(QRectF(0, 0, W, H), base);

    QRadialGradient light(QPointF(W * 0.5, H * 0.18), W * 0.9);
    light.setColorAt(0.0, QColor(255, 255, 255, 34));
    light.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, W, H), light);

    // The film strip's perforations down both edges.
    const QColor hole(255, 255, 255, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(hole);
    const qreal holeW = W * 0.045;
    const qreal holeH = H * 0.028;
    for (qreal y = H * 0.03; y < H - holeH; y += holeH * 2.1) {
        p.drawRoundedRect(QRectF(W * 0.03, y, holeW, holeH), 4, 4);
        p.drawRoundedRect(QRectF(W - W * 0.03 - holeW, y, holeW, holeH), 4, 4);
    }

    // The frame in the middle and its play triangle.
    const QRectF frame(W * 0.26, H * 0.36, W * 0.48, W * 0.36);
    p.setBrush(QColor(255, 255, 255, 16));
    p.setPen(QPen(QColor(255, 255, 255, 70), W * 0.012));
    p.drawRoundedRect(frame, W * 0.04, W * 0.04);
    QPainterPath triangle;
    const QPointF c = frame.center();
    const qreal s = frame.height() * 0.22;
    triangle.moveTo(c.x() - s * 0.8, c.y() - s);
    triangle.lineTo(c.x() + s, c.y());
    triangle.lineTo(c.x() - s * 0.8, c.y() + s);
    triangle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawPath(triangle);
    p.end();
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: nuvaro-cover-missing OUTPUT_FOLDER\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    QImage image(W, H, QImage::Format_RGB32);
    paint(image);
    const QString path = out.filePath(QStringLiteral("cover-missing.jpg"));
    if (!image.save(path, "JPEG", 88)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
