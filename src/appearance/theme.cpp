/*
 * Computes the full colour table of a theme and moves the displayed colours towards it.
 * broviaTheme builds a scheme from the palette's accent and fills one array slot per ThemeRole.
 * Theme keeps three sets: the target, the colours shown now and the ones the fade started from.
 * setTheme replaces the target, then applyProgress rewrites the shown colours on each animation
 * tick and signals the bindings.
 */
#include "appearance/theme.h"

#include "appearance/contrast.h"
#include "appearance/looks.h"
#include "features/ui/motion.h"

#include <QFontDatabase>

namespace nuvaro {

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    // From 0.2 to 0.6 at t = 0.25 this gives 0.2 + 0.4 × 0.25 = 0.3. t is not clamped, so callers
    // keep it within 0 to 1.
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                            float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
}

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

BroviaTheme broviaTheme(AppPalette palette, bool dark, bool tv)
{
    BroviaTheme theme;
    theme.palette = palette;
    theme.dark = dark;
    const QColor accent = appPalette::accent(palette);
    const QColor darkBackground = appPalette::darkBackground(palette);
    const ColorScheme s = ColorScheme::fromSeed(accent, dark);
    theme.scheme = s;
    const QColor surfaceBase = dark ? QColor::fromRgba(darkSurfaceBaseRgb) : QColor(Qt::white);
    const QColor line = dark ? withOpacity(Qt::white, 0.14) : withOpacity(s.outline, 0.3);
    const PanelLook look{tv, s};

    auto& c = theme.colors;
    // Each role needs its own set call: one left out would stay a default, invalid QColor.
    auto set = [&c](ThemeRole r, QColor v) { c[int(r)] = v; };
    using R = ThemeRole;
    set(R::Primary, s.primary);
    set(R::OnPrimary, s.onPrimary);
    set(R::PrimaryContainer, s.primaryContainer);
    set(R::OnPrimaryContainer, s.onPrimaryContainer);
    set(R::Secondary, s.secondary);
    set(R::OnSecondary, s.onSecondary);
    set(R::SecondaryContainer, s.secondaryContainer);
    set(R::OnSecondaryContainer, s.onSecondaryContainer);
    set(R::Tertiary, s.tertiary);
    set(R::OnTertiary, s.onTertiary);
    set(R::TertiaryContainer, s.tertiaryContainer);
    set(R::OnTertiaryContainer, s.onTertiaryContainer);
    set(R::Error, s.error);
    set(R::OnError, s.onError);
    set(R::ErrorContainer, s.errorContainer);
    set(R::OnErrorContainer, s.onErrorContainer);
    set(R::Surface, s.surface);
    set(R::OnSurface, s.onSurface);
    set(R::SurfaceVariant, s.surfaceVariant);
    set(R::OnSurfaceVariant, s.onSurfaceVariant);
    set(R::SurfaceContainerLowest, s.surfaceContainerLowest);
    set(R::SurfaceContainerLow, s.surfaceContainerLow);
    set(R::SurfaceContainer, s.surfaceContainer);
    set(R::SurfaceContainerHigh, s.surfaceContainerHigh);
    set(R::SurfaceContainerHighest, s.surfaceContainerHighest);
    set(R::Outline, s.outline);
    set(R::OutlineVariant, s.outlineVariant);
    set(R::InverseSurface, s.inverseSurface);
    set(R::InverseOnSurface, s.inverseOnSurface);
    set(R::InversePrimary, s.inversePrimary);
    set(R::Shadow, s.shadow);
    set(R::Scrim, s.scrim);

    set(R::Accent, accent);
    set(R::DarkBackground, darkBackground);
    set(R::SurfaceBase, surfaceBase);
    set(R::Line, line);
    const QColor canvas = dark ? darkBackground : QColor::fromRgba(lightCanvasRgb);
    set(R::Canvas, canvas);
    set(R::AppBar, withOpacity(surfaceBase, 0.45));
    set(R::Card, withOpacity(surfaceBase, dark ? 0.72 : lightCardOpacity));
    set(R::Field, withOpacity(surfaceBase, dark ? 0.72 : 0.88));
    set(R::FieldFocusBorder, s.primary);
    set(R::FilledFocus, lerpColor(accent, QColor(Qt::black), 0.62));
    set(R::FilledShadow, withOpacity(accent, 0.3));
    set(R::OutlinedFill, withOpacity(surfaceBase, 0.55));
    set(R::TileSelected, withOpacity(s.primary, dark ? 0.22 : 0.15));
    set(R::TileSelectedContent, dark ? accent : s.onPrimaryContainer);
    set(R::NavBar, withOpacity(surfaceBase, 0.9));
    set(R::NavIndicator, withOpacity(s.primary, 0.24));
    set(R::Dialog, dark ? darkBackground : QColor(Qt::white));
    set(R::Focus, withOpacity(s.primary, 0.32));

    set(R::Panel, look.panel());
    set(R::FocusFill, look.focusFill());
    set(R::Row, look.row());
    set(R::OnFocusMuted, look.onFocusMuted());
    set(R::Edge, look.edge());
    set(R::Muted, look.muted());
    set(R::OnFocus, look.onFocus());
    set(R::OnFocusAccent, look.onFocusAccent());
    set(R::FocusBorder, look.focusBorder());

    // The side menu's labels keep their fixed colours where they read well against the menu's
    // panel; in the light brightness the scheme's label and primary colours stand in.
    const QColor menuText = QColor::fromRgba(menuTextRgb);
    const QColor menuCurrent = QColor::fromRgba(menuCurrentRgb);
    if (dark) {
        set(R::MenuText, menuText);
        set(R::MenuCurrent, menuCurrent);
    } else {
        // The labels are judged against the translucent panel as blended over the canvas. A
        // surface channel of 250 over the canvas's red of 243 gives 250 × 0.55 + 243 × 0.45, about
        // 247.
        const QList<QColor> menuPanel{contrast::over(withOpacity(s.surface, menuPanelOpacity), canvas)};
        set(R::MenuText, contrast::readable(menuText, s.onSurfaceVariant, menuPanel, contrast::textMinimum));
        set(R::MenuCurrent, contrast::readable(menuCurrent, s.primary, menuPanel, contrast::textMinimum));
    }
    set(R::MenuBar, QColor::fromRgba(menuBarRgb));
    return theme;
}

Theme::Theme()
{
    // Target, shown and start colours begin equal, so bindings made before the first setTheme see
    // a complete theme and no fade.
    target_ = broviaTheme(AppPalette::mint, true, tvLook());
    current_ = target_.colors;
    from_ = current_;
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    fade_.setDuration(animationMs());
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyProgress(v.toDouble()); });
    // Ends on the exact target. A stop() in mid-fade does not emit finished, so an interrupted
    // fade does not jump to its old target.
    connect(&fade_, &QVariantAnimation::finished, this, [this]() { applyProgress(1.0); });
}

Theme* Theme::instance()
{
    static Theme* theme = new Theme;
    return theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*)
{
    Theme* t = instance();
    // The object is shared through instance(), so the engine must not own and delete it.
    QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
    return t;
}

QString Theme::iconFont()
{
    // The Material icon font of the system (fonts-material-design-icons-iconfont); its ligatures
    // turn an icon's name ("search") into its glyph.
    return QStringLiteral("Material Icons");
}

void Theme::setTheme(AppPalette palette, bool dark)
{
    // Compared with the target, not with the shown colours: asking again for the theme being faded
    // to lets the running fade go on.
    if (palette == target_.palette && dark == target_.dark)
        return;
    // start() does nothing on a running animation, so without this stop the new fade would carry
    // on from the old one's progress.
    fade_.stop();
    // In mid-fade this is a blend, so the new fade continues from what is on screen without a
    // jump.
    from_ = current_;
    target_ = broviaTheme(palette, dark, tvLook());
    // Sent after target_ is replaced, because dark and palette read from it; the colours still
    // hold their old values here.
    emit themeChanged();
    if (Motion::instance()->enabled()) {
        fade_.start();
    } else {
        // With animations off, one call copies the target and signals once.
        applyProgress(1.0);
    }
}

bool Theme::fading() const { return fade_.state() == QAbstractAnimation::Running; }

void Theme::applyProgress(double t)
{
    // From t = 1 on, the target is copied instead of blended, so rounding cannot leave a shown
    // colour slightly off.
    for (int i = 0; i < int(ThemeRole::Count); ++i)
        current_[i] = t >= 1.0 ? target_.colors[i] : lerpColor(from_[i], target_.colors[i], t);
    // Sent once after the loop, so bindings never read a half-updated set.
    emit colorsChanged();
}

}  // namespace nuvaro
