/*
 * Flattens translucent colours first and then compares luminances. readable() rests on
 * lowestRatio(), which takes ratio() for each background, so a single poor background is enough to
 * reject the fixed colour.
 */
#include "appearance/contrast.h"

#include <algorithm>
#include <cmath>

namespace nuvaro::contrast {

QColor over(const QColor& top, const QColor& below)
{
    const double a = top.alphaF();
    auto mix = [a](double t, double b) { return t * a + b * (1.0 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), below.redF())), float(mix(top.greenF(), below.greenF())),
                            float(mix(top.blueF(), below.blueF())), 1.0f);
}

double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double ratio(const QColor& top, const QColor& below)
{
    // over() ignores the alpha of its lower colour, so a translucent background is laid on white
    // first. White on black gives (1 + 0.05) / (0 + 0.05) = 21.
    const QColor base = over(below, Qt::white);
    const double a = luminance(over(top, base));
    const double b = luminance(base);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double lowestRatio(const QColor& top, const QList<QColor>& backgrounds)
{
    // 21 is the highest ratio there is, so an empty list makes readable() keep the fixed colour
    // for any minimum up to 21.
    double lowest = 21.0;
    for (const QColor& b : backgrounds)
        lowest = std::min(lowest, ratio(top, b));
    return lowest;
}

QColor readable(const QColor& fixed, const QColor& role, const QList<QColor>& backgrounds, double minimum)
{
    return lowestRatio(fixed, backgrounds) >= minimum ? fixed : role;
}

}  // namespace nuvaro::contrast
