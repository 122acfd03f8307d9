#pragma once
// Contrast of colours as the eye reads them (WCAG 2 relative luminance), and the rule that keeps
// fixed colours readable: a fixed colour stays where it reaches the needed ratio against what lies
// behind it, otherwise the scheme's colour of the same role takes its place.

#include <QColor>
#include <QList>

namespace nuvaro::contrast {

// The least ratio for text and for a focus fill against its surroundings.
inline constexpr double textMinimum = 4.5;
inline constexpr double fillMinimum = 3.0;

// The opaque colour of `top` painted over `below` (which is taken as opaque).
QColor over(const QColor& top, const QColor& below);
// WCAG relative luminance of an opaque colour, 0..1.
double luminance(const QColor& c);
// The contrast ratio 1..21 of `top` painted over `below` against `below`.
double ratio(const QColor& top, const QColor& below);
// The lowest ratio of `top` against each of the backgrounds (each painted under it).
double lowestRatio(const QColor& top, const QList<QColor>& backgrounds);

// `fixed` when it reaches `minimum` against every background, else `role`.
QColor readable(const QColor& fixed, const QColor& role, const QList<QColor>& backgrounds, double minimum);

}  // namespace nuvaro::contrast
