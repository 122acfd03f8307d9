/*
 * Turns a seed colour into a full set of role colours and remembers the result. fromSeed() looks
 * in a cache shared between threads under a mutex; on a miss, generate() reads the seed's hue,
 * builds the tonal palettes and picks a tone for each role. The seed's chroma and tone have no
 * influence, so seeds of equal hue give equal colours.
 */
#include "appearance/color_scheme.h"

#include "appearance/hct.h"

#include <QHash>
#include <QMutex>

#include <cmath>

namespace nuvaro {

namespace {

QColor toColor(colour::Argb argb) { return QColor::fromRgba(argb); }

ColorScheme generate(QColor seed, bool dark)
{
    using colour::TonalPalette;
    const colour::Hct source = colour::Hct::fromArgb(seed.rgba() | 0xFF000000u);
    const double hue = source.hue;
    const TonalPalette primary(hue, 36.0);
    const TonalPalette secondary(hue, 16.0);
    // Wrapped back below 360: a hue of 330 becomes 390, then 30.
    const TonalPalette tertiary(std::fmod(hue + 60.0, 360.0), 24.0);
    const TonalPalette neutral(hue, 6.0);
    const TonalPalette neutralVariant(hue, 8.0);
    const TonalPalette error(25.0, 84.0);

    // Tones of each role: dark scheme first, light scheme second.
    auto t = [dark](const TonalPalette& p, double darkTone, double lightTone) {
        return toColor(p.tone(dark ? darkTone : lightTone));
    };
    ColorScheme s;
    s.dark = dark;
    // In the accent and error roles a fill and its "on" colour lie at least 60 tones apart: 80
    // against 20 when dark, 40 against 100 when light. Moving one tone means checking its partner.
    s.primary = t(primary, 80, 40);
    s.onPrimary = t(primary, 20, 100);
    s.primaryContainer = t(primary, 30, 90);
    s.onPrimaryContainer = t(primary, 90, 10);
    s.secondary = t(secondary, 80, 40);
    s.onSecondary = t(secondary, 20, 100);
    s.secondaryContainer = t(secondary, 30, 90);
    s.onSecondaryContainer = t(secondary, 90, 10);
    s.tertiary = t(tertiary, 80, 40);
    s.onTertiary = t(tertiary, 20, 100);
    s.tertiaryContainer = t(tertiary, 30, 90);
    s.onTertiaryContainer = t(tertiary, 90, 10);
    s.error = t(error, 80, 40);
    s.onError = t(error, 20, 100);
    s.errorContainer = t(error, 30, 90);
    s.onErrorContainer = t(error, 90, 10);
    s.surface = t(neutral, 6, 98);
    s.onSurface = t(neutral, 90, 10);
    s.surfaceVariant = t(neutralVariant, 30, 90);
    s.onSurfaceVariant = t(neutralVariant, 80, 30);
    // With surface between Lowest and Low, the steps brighten when dark (4, 6, 10, 12, 17, 22) and
    // darken when light (100 down to 90).
    s.surfaceContainerLowest = t(neutral, 4, 100);
    s.surfaceContainerLow = t(neutral, 10, 96);
    s.surfaceContainer = t(neutral, 12, 94);
    s.surfaceContainerHigh = t(neutral, 17, 92);
    s.surfaceContainerHighest = t(neutral, 22, 90);
    s.outline = t(neutralVariant, 60, 50);
    s.outlineVariant = t(neutralVariant, 30, 80);
    s.inverseSurface = t(neutral, 90, 20);
    s.inverseOnSurface = t(neutral, 20, 95);
    s.inversePrimary = t(primary, 40, 80);
    s.shadow = QColor(0, 0, 0);
    s.scrim = QColor(0, 0, 0);
    return s;
}

}  // namespace

ColorScheme ColorScheme::fromSeed(QColor seed, bool dark)
{
    static QMutex mutex;
    static QHash<quint64, ColorScheme> cache;
    // The low bit holds the brightness: 0xFF7CE8C5 gives 0x1FEF9D18B when dark. Widening before
    // the shift keeps the top bit.
    const quint64 key = (quint64(seed.rgba() | 0xFF000000u) << 1) | (dark ? 1u : 0u);
    {
        QMutexLocker lock(&mutex);
        auto it = cache.constFind(key);
        if (it != cache.constEnd())
            return *it;
    }
    // Runs without the lock, so a miss does not hold up other callers. Two threads may compute the
    // same key; the later insert then replaces an equal value.
    ColorScheme scheme = generate(seed, dark);
    QMutexLocker lock(&mutex);
    cache.insert(key, scheme);
    return scheme;
}

}  // namespace nuvaro
