#pragma once
// A Material 3 colour scheme generated from one seed colour with the tonal-spot variant: the
// seed's hue at moderate chroma for the primary roles, a calmer secondary, a tertiary turned 60°
// around the hue wheel, near-grey neutrals tinted with the hue, and a fixed red for errors. Each
// role is one tone of one tonal palette; the tones differ between the light and dark scheme.

#include <QColor>

namespace nuvaro {

struct ColorScheme {
    bool dark = true;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor inverseSurface, inverseOnSurface, inversePrimary;
    QColor shadow, scrim;

    // The scheme of a seed colour (its alpha is ignored). Results are cached per seed and
    // brightness, so repeated calls are cheap; safe to call from any thread.
    static ColorScheme fromSeed(QColor seed, bool dark);
};

}  // namespace nuvaro
