// Paints the 13 palette backdrops (abstract art, one per palette) into assets/themes/<stem>.png.
//   nuvaro-backdrops OUTPUT_FOLDER
// Each picture is built from the palette's accent and dark background: a deep base gradient,
// large soft glows, and a motif of ribbons, rings, panes or shards. The pictures are drawn at
// 960 × 540 (the backdrop scales and crops them anyway) and reduced to a small indexed palette
// with dithering so that each file stays small.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>

namespace {

enum class Motif { Aurora, Rings, Silk, Prism, Ribbon, Waves, Halo, Panes, Veils, Arcs, Shards };

// One picture to paint. The stem serves twice, as the file name and as the random seed, so
// renaming an entry also changes its layout.
struct Art {
    const char* stem;
    // Colours are 0xAARRGGBB and the alpha byte is honoured, so FF is needed for an opaque colour.
    unsigned accent;
    unsigned background;
    Motif motif;
};

const Art arts[] = {
    {"aurora-glass", 0xFF7CE8C5, 0xFF071719, Motif::Aurora},
    {"orbital-blue", 0xFF82BAFF, 0xFF081329, Motif::Rings},
    {"solar-silk", 0xFFFFCB85, 0xFF1B0C09, Motif::Silk},
    {"prism-nebula", 0xFFD1AFFF, 0xFF180D24, Motif::Prism},
    {"ruby-ribbon", 0xFFFF91A5, 0xFF18080F, Motif::Ribbon},
    {"rose-silk", 0xFFF6A3DC, 0xFF180B18, Motif::Silk},
    {"tidal-cyan", 0xFF82E4EF, 0xFF06171D, Motif::Waves},
    {"lime-halo", 0xFFD0EC88, 0xFF101709, Motif::Halo},
    {"coral-flow", 0xFFFFAE98, 0xFF1C0E0C, Motif::Ribbon},
    {"graphite-glass", 0xFFC9D5E3, 0xFF0C1016, Motif::Panes},
    {"forest-veil", 0xFF8CD4A6, 0xFF08160F, Motif::Veils},
    {"midnight-gold", 0xFFE7CB8F, 0xFF080F21, Motif::Arcs},
    {"nordic-ice", 0xFFB9DFF5, 0xFF0A1520, Motif::Shards},
};

// Positions are mostly fractions of W and H, but many radii, amplitudes and pen widths are plain
// pixels and do not follow a change of size.
constexpr int W = 960;
constexpr int H = 540;

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// Turns the hue by a fraction of the full circle and multiplies the lightness. A grey has no hue
// and reports it as negative, hence the reset to 0.
QColor shifted(QColor c, double hueTurn, double lighter)
{
    float h, s, l, a;
    c.getHslF(&h, &s, &l, &a);
    if (h < 0)
        h = 0;
    // Adding 1 before the remainder keeps small negative turns in range: hue 0.05 turned by -0.1
    // becomes 0.95.
    h = float(std::fmod(h + hueTurn + 1.0, 1.0));
    l = float(std::clamp(l * lighter, 0.0, 1.0));
    return QColor::fromHslF(h, s, l, a);
}

// The middle stop makes the light fall off faster than a straight fade: strength 0.45 is down to
// about 0.16 at half the radius. It leaves the painter without a pen, so outlines drawn afterwards
// must set their own.
void glow(QPainter& p, QPointF centre, double radius, QColor c, double strength)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0.0, alpha(c, strength));
    g.setColorAt(0.5, alpha(c, strength * 0.35));
    g.setColorAt(1.0, alpha(c, 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

// A soft band along a sine-like curve across the picture.
void ribbon(QPainter& p, double y0, double amplitude, double phase, double thickness, QColor c, double strength)
{
    QPainterPath path;
    // The curve starts and ends 40 pixels outside the picture's width. The second, smaller wave
    // breaks the regularity, and together they stray at most 1.4 amplitudes from y0.
    for (int x = -40; x <= W + 40; x += 8) {
        const double t = double(x) / W;
        const double y = y0 + amplitude * std::sin(t * 5.2 + phase) + amplitude * 0.4 * std::sin(t * 11.0 + phase * 2);
        if (x == -40)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    // Softness comes from six strokes over the same path, widest and faintest first. With
    // thickness 30 and strength 0.3 they run from 60 pixels at alpha 0.05 to 10 pixels at 0.3.
    for (int layer = 6; layer >= 1; --layer) {
        QPen pen(alpha(c, strength / layer), thickness * layer / 3.0, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

void paint(const Art& art, QImage& image)
{
    const QColor accent = QColor::fromRgba(art.accent);
    const QColor base = QColor::fromRgba(art.background);
    const QColor second = shifted(accent, 0.12, 0.8);
    const QColor third = shifted(accent, -0.1, 0.6);
    // Seeding from the stem gives two pictures with the same motif, such as ruby-ribbon and
    // coral-flow, different layouts. All random values come from this one sequence, so an added or
    // removed draw shifts every later one.
    QRandomGenerator rng(qHash(QByteArray(art.stem)));
    auto rand = [&rng](double lo, double hi) { return lo + (hi - lo) * rng.generateDouble(); };

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, W, H);
    bg.setColorAt(0.0, base.darker(130));
    bg.setColorAt(0.6, base);
    bg.setColorAt(1.0, shifted(base, 0.0, 1.8));
    // The image arrives uninitialised, so this fill must cover all of it before anything
    // translucent is blended on top.
    p.fillRect(image.rect(), bg);

    // Light from the right, where the veil is thinnest.
    glow(p, QPointF(W * 0.78, H * 0.35), H * 0.9, accent, 0.45);
    glow(p, QPointF(W * 0.55, H * 0.95), H * 0.7, second, 0.30);
    glow(p, QPointF(W * 0.2, H * 0.1), H * 0.6, third, 0.18);

    // There is no default case: a motif without a branch here would leave just the gradient and
    // the three glows.
    switch (art.motif) {
    case Motif::Aurora:
        for (int i = 0; i < 5; ++i)
            ribbon(p, H * rand(0.25, 0.7), rand(30, 70), rand(0, 6), rand(18, 34), i % 2 ? accent : second, 0.22);
        break;
    case Motif::Rings:
        for (int i = 0; i < 7; ++i) {
            // Vertical radii run from 60 to 390 and the rings are 1.35 times as wide. Outer rings
            // get thicker but fainter, from alpha 0.28 down to 0.13.
            const double r = 60 + i * 55;
            p.setPen(QPen(alpha(i % 2 ? accent : second, 0.28 - i * 0.025), 3 + i));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(W * 0.74, H * 0.46), r * 1.35, r);
        }
        glow(p, QPointF(W * 0.74, H * 0.46), 70, QColor(Qt::white), 0.35);
        break;
    case Motif::Silk:
        // A negative angle turns counter-clockwise about the top left corner, so the bands climb
        // towards the right.
        p.rotate(-12);
        for (int i = 0; i < 9; ++i)
            ribbon(p, H * (0.1 + i * 0.11), rand(20, 45), i * 0.55, rand(10, 22), i % 3 ? accent : third, 0.16);
        p.resetTransform();
        break;
    case Motif::Prism:
        for (int i = 0; i < 14; ++i) {
            QPolygonF tri;
            const QPointF c(rand(W * 0.35, W), rand(0, H));
            const double s = rand(40, 150);
            for (int k = 0; k < 3; ++k) {
                // The three corners lie at independent angles on a circle of radius s, so shapes
                // range from broad triangles to slivers.
                const double a = rand(0, 6.3);
                tri << c + QPointF(std::cos(a) * s, std::sin(a) * s);
            }
            p.setPen(QPen(alpha(accent, 0.35), 1.5));
            p.setBrush(alpha(i % 2 ? accent : second, rand(0.05, 0.16)));
            p.drawPolygon(tri);
        }
        break;
    case Motif::Ribbon:
        for (int i = 0; i < 3; ++i)
            ribbon(p, H * (0.3 + i * 0.2), rand(60, 110), rand(0, 6), rand(30, 55), i == 1 ? second : accent, 0.3);
        break;
    case Motif::Waves:
        for (int i = 0; i < 12; ++i)
            ribbon(p, H * (0.45 + i * 0.05), 18 + i * 3, i * 0.4, 4, i % 2 ? accent : second, 0.35);
        break;
    case Motif::Halo:
        for (int i = 0; i < 4; ++i) {
            p.setPen(QPen(alpha(accent, 0.5 - i * 0.1), 14 - i * 3));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(W * 0.7, H * 0.48), 150 + i * 26, 150 + i * 26);
        }
        // The outermost ring has radius 228, so this glow just fills the halo.
        glow(p, QPointF(W * 0.7, H * 0.48), 230, accent, 0.35);
        break;
    case Motif::Panes:
        for (int i = 0; i < 10; ++i) {
            const QRectF r(rand(W * 0.3, W * 0.95), rand(-40, H * 0.9), rand(120, 300), rand(90, 260));
            p.setPen(QPen(alpha(Qt::white, 0.18), 1.5));
            p.setBrush(alpha(i % 2 ? accent : third, rand(0.04, 0.12)));
            // The shift by half the width makes the random x the pane's centre, while y stays its
            // top edge.
            p.drawRoundedRect(r.translated(-r.width() / 2, 0), 18, 18);
        }
        break;
    case Motif::Veils:
        for (int i = 0; i < 16; ++i) {
            const double x = rand(W * 0.25, W * 1.05);
            // The gradient runs straight down and is clear at both ends, so each strip fades out
            // at top and bottom with its brightest point at a random height.
            QLinearGradient g(x, 0, x, H);
            g.setColorAt(0.0, alpha(accent, 0.0));
            g.setColorAt(rand(0.3, 0.7), alpha(i % 2 ? accent : second, rand(0.08, 0.2)));
            g.setColorAt(1.0, alpha(accent, 0.0));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRect(QRectF(x, 0, rand(12, 60), H));
        }
        break;
    case Motif::Arcs:
        for (int i = 0; i < 6; ++i) {
            p.setPen(QPen(alpha(accent, 0.45 - i * 0.05), 2.5 + i));
            p.setBrush(Qt::NoBrush);
            const double r = 180 + i * 70;
            // Angles are in sixteenths of a degree: each arc starts at 70° and sweeps 110°
            // counter-clockwise to 180°. The shared centre lies just below the bottom edge.
            p.drawArc(QRectF(W * 0.85 - r, H * 1.05 - r, 2 * r, 2 * r), 70 * 16, 110 * 16);
        }
        for (int i = 0; i < 60; ++i)
            glow(p, QPointF(rand(W * 0.3, W), rand(0, H * 0.6)), rand(2, 5), QColor(Qt::white), rand(0.3, 0.8));
        break;
    case Motif::Shards:
        for (int i = 0; i < 18; ++i) {
            QPolygonF shard;
            const QPointF c(rand(W * 0.3, W * 1.05), rand(-20, H + 20));
            const double len = rand(80, 240);
            // The angle lies between 0.7 and 1.7 radians; as y grows downwards, the long edge
            // points down, from slanting right to just past vertical.
            const double a = rand(-0.5, 0.5) + 1.2;
            shard << c << c + QPointF(std::cos(a) * len, std::sin(a) * len) << c + QPointF(rand(14, 40), rand(-10, 10));
            p.setPen(QPen(alpha(Qt::white, 0.22), 1));
            p.setBrush(alpha(i % 2 ? accent : second, rand(0.08, 0.22)));
            p.drawPolygon(shard);
        }
        break;
    }
    p.end();
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: nuvaro-backdrops OUTPUT_FOLDER\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates the folder with any missing parents and also succeeds when it already exists.
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    for (const Art& art : arts) {
        QImage image(W, H, QImage::Format_RGB32);
        paint(art, image);
        // Indexed8 holds at most 256 colours; diffusion dithering hides the steps this would leave
        // in the smooth gradients.
        const QImage small = image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::PreferDither);
        const QString path = out.filePath(QString::fromLatin1(art.stem) + QStringLiteral(".png"));
        // For PNG, quality 0 asks Qt for the strongest compression, not for a worse picture. The
        // first failed write ends the run, leaving the pictures already saved in place.
        if (!small.save(path, "PNG", 0)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
