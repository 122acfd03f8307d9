/*
 * Defines the colour table between the scheme and the screens: ThemeRole indexes a ThemeColors
 * array, broviaTheme fills one, and Theme exposes its slots as properties. Theme answers from two
 * states. Brightness and palette come from the target and switch at once with themeChanged, while
 * colours come from the current set and move with each colorsChanged during a fade. A new role
 * needs an enum entry before Count, a value in broviaTheme, and a property with its getter.
 */
#pragma once
// The application theme: the colour scheme of the current palette and brightness, the colours
// of every component derived from it, and the Theme object that the screens bind to. A change of
// palette or brightness cross-fades every colour over 200 ms (at once while animations are off).

#include "appearance/app_palette.h"
#include "appearance/color_scheme.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QVariantAnimation>

#include <array>

namespace nuvaro {

// Every colour a screen may ask of the theme: the scheme's roles, then the component colours,
// then the panel colours of the current look.
enum class ThemeRole {
        // The numeric values serve as array indices, so they must run from 0 without gaps; give no
        // role an explicit value. From here to Scrim each role is a plain copy of the scheme's
        // field of the same name.
        Primary,
        OnPrimary,
        PrimaryContainer,
        OnPrimaryContainer,
        Secondary,
        OnSecondary,
        SecondaryContainer,
        OnSecondaryContainer,
        Tertiary,
        OnTertiary,
        TertiaryContainer,
        OnTertiaryContainer,
        Error,
        OnError,
        ErrorContainer,
        OnErrorContainer,
        Surface,
        OnSurface,
        SurfaceVariant,
        OnSurfaceVariant,
        SurfaceContainerLowest,
        SurfaceContainerLow,
        SurfaceContainer,
        SurfaceContainerHigh,
        SurfaceContainerHighest,
        Outline,
        OutlineVariant,
        InverseSurface,
        InverseOnSurface,
        InversePrimary,
        Shadow,
        Scrim,
        // The palette's own accent, which is also the seed of the scheme; Primary is what the
        // scheme derives from it.
        Accent,
        // Set from the palette in both brightnesses, though Canvas and Dialog use it in the dark
        // one only.
        DarkBackground,
        // The base that AppBar, Card, Field, OutlinedFill and NavBar thin out with opacities of
        // their own: darkSurfaceBaseRgb in the dark brightness, white in the light one.
        SurfaceBase,
        // Translucent in both brightnesses: white at 0.14 in the dark one, the scheme's outline at
        // 0.3 in the light one.
        Line,
        // In the light brightness this is the same for every palette; only the dark canvas varies.
        Canvas,
        AppBar,
        Card,
        // Matches Card in the dark brightness (0.72) but is slightly denser in the light one, 0.88
        // against 0.86.
        Field,
        FieldFocusBorder,
        // The accent taken 62 percent of the way to black: a channel of 200 becomes 200 × 0.38 =
        // 76.
        FilledFocus,
        FilledShadow,
        OutlinedFill,
        // Primary at 0.22 in the dark brightness and 0.15 in the light one, so the colour seen
        // depends on what lies beneath.
        TileSelected,
        // The accent in the dark brightness, the scheme's on-primary-container colour in the light
        // one.
        TileSelectedContent,
        NavBar,
        NavIndicator,
        // Plain white in the light brightness, which sets a dialog slightly apart from the greyer
        // canvas.
        Dialog,
        // Primary at 0.32, the strongest of the translucent primary tints; NavIndicator has 0.24
        // and TileSelected at most 0.22.
        Focus,
        // From here to FocusBorder the values come from PanelLook. They are the only roles that
        // the choice between TV and touch look can affect.
        Panel,
        // Solid in the TV look, but a tint of the scheme's on-surface colour at 0.14 in the touch
        // look, where the background shows through.
        FocusFill,
        Row,
        // In the dark TV look this is black at 0.54 over the white fill, seen as a grey of about
        // 255 × 0.46 = 117 per channel.
        OnFocusMuted,
        Edge,
        Muted,
        OnFocus,
        OnFocusAccent,
        FocusBorder,
        // The fixed menuTextRgb in the dark brightness; in the light one it has to pass a contrast
        // check against the menu panel or give way to a scheme colour. MenuCurrent works the same
        // way.
        MenuText,
        MenuCurrent,
        // The same fixed colour in both brightnesses, with no contrast check.
        MenuBar,
        // Not a colour but the number of roles. It sizes ThemeColors and bounds the loop in
        // applyProgress, so it must stay last.
        Count
};

using ThemeColors = std::array<QColor, int(ThemeRole::Count)>;

// The theme's fixed neutrals and the opacities of the surfaces the TV look is read against.
inline constexpr QRgb darkSurfaceBaseRgb = 0xFF0A101Eu;
// Written as 0xAARRGGBB: the leading FF makes it opaque, and F3, F6, F8 are 243, 246 and 248.
// These constants are read with QColor::fromRgba, which honours the alpha byte, so a colour
// written without it would be fully transparent.
inline constexpr QRgb lightCanvasRgb = 0xFFF3F6F8u;
// Shared by the Card role and PanelLook::lightSurfaces, so the contrast checks see the card as it
// is drawn. A separate value in either place would make them judge a surface that is not on
// screen.
inline constexpr double lightCardOpacity = 0.86;
// The side menu's panel: the scheme's surface at this opacity.
inline constexpr double menuPanelOpacity = 0.55;
// The side menu's fixed colours on the TV look: labels, the current page's label and its bar.
inline constexpr QRgb menuTextRgb = 0xFFD4D8E0u;
inline constexpr QRgb menuCurrentRgb = 0xFF7CB4FFu;
inline constexpr QRgb menuBarRgb = 0xFF3B82F6u;

// A complete theme of one palette and brightness.
struct BroviaTheme {
    // A default-made object has this palette and brightness, but its colors are invalid until
    // broviaTheme fills them.
    AppPalette palette = AppPalette::mint;
    bool dark = true;
    ColorScheme scheme;
    ThemeColors colors;
    // There is no range check; Count must not be passed, as it lies one past the end.
    QColor color(ThemeRole r) const { return colors[int(r)]; }
};

// The theme of a palette in one brightness; tvLook chooses the panel colours' look.
BroviaTheme broviaTheme(AppPalette palette, bool dark, bool tvLook = true);

// Linear blend of two colours, channel by channel including alpha.
QColor lerpColor(const QColor& a, const QColor& b, double t);
// The colour with its alpha replaced by opacity 0..1.
QColor withOpacity(QColor c, double opacity);

// The current theme, one for the process (QML: Theme).
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY themeChanged)
    Q_PROPERTY(int palette READ paletteIndex NOTIFY themeChanged)
    Q_PROPERTY(QString paletteName READ paletteName NOTIFY themeChanged)
    Q_PROPERTY(int animationMs READ animationMs CONSTANT)
    // Radii of the shapes the components use.
    Q_PROPERTY(int buttonRadius READ buttonRadius CONSTANT)
    Q_PROPERTY(int cardRadius READ cardRadius CONSTANT)
    Q_PROPERTY(int fieldRadius READ fieldRadius CONSTANT)
    Q_PROPERTY(int tileRadius READ tileRadius CONSTANT)
    // Fonts: the icon font's family name.
    Q_PROPERTY(QString iconFont READ iconFont CONSTANT)
    Q_PROPERTY(QColor primary READ primary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY colorsChanged)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor error READ error NOTIFY colorsChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY colorsChanged)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY colorsChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY colorsChanged)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor inverseOnSurface READ inverseOnSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY colorsChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY colorsChanged)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY colorsChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY colorsChanged)
    Q_PROPERTY(QColor darkBackground READ darkBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceBase READ surfaceBase NOTIFY colorsChanged)
    Q_PROPERTY(QColor line READ line NOTIFY colorsChanged)
    Q_PROPERTY(QColor canvas READ canvas NOTIFY colorsChanged)
    Q_PROPERTY(QColor appBar READ appBar NOTIFY colorsChanged)
    Q_PROPERTY(QColor card READ card NOTIFY colorsChanged)
    Q_PROPERTY(QColor field READ field NOTIFY colorsChanged)
    Q_PROPERTY(QColor fieldFocusBorder READ fieldFocusBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor filledFocus READ filledFocus NOTIFY colorsChanged)
    Q_PROPERTY(QColor filledShadow READ filledShadow NOTIFY colorsChanged)
    Q_PROPERTY(QColor outlinedFill READ outlinedFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor tileSelected READ tileSelected NOTIFY colorsChanged)
    Q_PROPERTY(QColor tileSelectedContent READ tileSelectedContent NOTIFY colorsChanged)
    Q_PROPERTY(QColor navBar READ navBar NOTIFY colorsChanged)
    Q_PROPERTY(QColor navIndicator READ navIndicator NOTIFY colorsChanged)
    Q_PROPERTY(QColor dialog READ dialog NOTIFY colorsChanged)
    Q_PROPERTY(QColor focus READ focus NOTIFY colorsChanged)
    Q_PROPERTY(QColor panel READ panel NOTIFY colorsChanged)
    Q_PROPERTY(QColor focusFill READ focusFill NOTIFY colorsChanged)
    Q_PROPERTY(QColor row READ row NOTIFY colorsChanged)
    Q_PROPERTY(QColor onFocusMuted READ onFocusMuted NOTIFY colorsChanged)
    Q_PROPERTY(QColor edge READ edge NOTIFY colorsChanged)
    Q_PROPERTY(QColor muted READ muted NOTIFY colorsChanged)
    Q_PROPERTY(QColor onFocus READ onFocus NOTIFY colorsChanged)
    Q_PROPERTY(QColor onFocusAccent READ onFocusAccent NOTIFY colorsChanged)
    Q_PROPERTY(QColor focusBorder READ focusBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor menuText READ menuText NOTIFY colorsChanged)
    Q_PROPERTY(QColor menuCurrent READ menuCurrent NOTIFY colorsChanged)
    Q_PROPERTY(QColor menuBar READ menuBar NOTIFY colorsChanged)
public:
    // The first call builds the object with the dark mint theme; it is never deleted.
    static Theme* instance();
    static Theme* create(QQmlEngine*, QJSEngine*);

    // The theme to show; the colours fade to it unless animations are off.
    void setTheme(AppPalette palette, bool dark);
    // Answers from the target, so during a fade it already tells the new brightness while the
    // colours are still in between.
    bool dark() const { return target_.dark; }
    AppPalette palette() const { return target_.palette; }
    // Backs the QML property named palette, which is an int; the C++ method palette() returns the
    // enum.
    int paletteIndex() const { return int(target_.palette); }
    QString paletteName() const { return appPalette::name(target_.palette); }
    // Refers to the live target, which setTheme overwrites in place; take a copy to keep an
    // earlier theme.
    const BroviaTheme& target() const { return target_; }
    // True while a cross-fade runs.
    bool fading() const;
    // The colour to show now, a blend during a fade; target().color(r) gives the final one.
    QColor color(ThemeRole r) const { return current_[int(r)]; }
    // Used as the fade's duration in the constructor and offered to QML, so other animations can
    // keep the same pace. The duration is set once, so the value has to stay constant.
    static int animationMs() { return 200; }
    static int buttonRadius() { return 16; }
    static int cardRadius() { return 20; }
    static int fieldRadius() { return 14; }
    static int tileRadius() { return 14; }
    static QString iconFont();
    // The colour with its alpha replaced by opacity 0..1.
    Q_INVOKABLE QColor withAlpha(const QColor& c, double opacity) const { return withOpacity(c, opacity); }

    // The getters from here to menuBar read current_, so they return in-between colours during a
    // fade. Each serves the property of the same name, and colorsChanged makes bindings read it
    // again. The colour is returned by value: a stored copy does not follow the theme.
    QColor primary() const { return current_[int(ThemeRole::Primary)]; }
    QColor onPrimary() const { return current_[int(ThemeRole::OnPrimary)]; }
    QColor primaryContainer() const { return current_[int(ThemeRole::PrimaryContainer)]; }
    QColor onPrimaryContainer() const { return current_[int(ThemeRole::OnPrimaryContainer)]; }
    QColor secondary() const { return current_[int(ThemeRole::Secondary)]; }
    QColor onSecondary() const { return current_[int(ThemeRole::OnSecondary)]; }
    QColor secondaryContainer() const { return current_[int(ThemeRole::SecondaryContainer)]; }
    QColor onSecondaryContainer() const { return current_[int(ThemeRole::OnSecondaryContainer)]; }
    QColor tertiary() const { return current_[int(ThemeRole::Tertiary)]; }
    QColor onTertiary() const { return current_[int(ThemeRole::OnTertiary)]; }
    QColor tertiaryContainer() const { return current_[int(ThemeRole::TertiaryContainer)]; }
    QColor onTertiaryContainer() const { return current_[int(ThemeRole::OnTertiaryContainer)]; }
    QColor error() const { return current_[int(ThemeRole::Error)]; }
    QColor onError() const { return current_[int(ThemeRole::OnError)]; }
    QColor errorContainer() const { return current_[int(ThemeRole::ErrorContainer)]; }
    QColor onErrorContainer() const { return current_[int(ThemeRole::OnErrorContainer)]; }
    QColor surface() const { return current_[int(ThemeRole::Surface)]; }
    QColor onSurface() const { return current_[int(ThemeRole::OnSurface)]; }
    QColor surfaceVariant() const { return current_[int(ThemeRole::SurfaceVariant)]; }
    QColor onSurfaceVariant() const { return current_[int(ThemeRole::OnSurfaceVariant)]; }
    QColor surfaceContainerLowest() const { return current_[int(ThemeRole::SurfaceContainerLowest)]; }
    QColor surfaceContainerLow() const { return current_[int(ThemeRole::SurfaceContainerLow)]; }
    QColor surfaceContainer() const { return current_[int(ThemeRole::SurfaceContainer)]; }
    QColor surfaceContainerHigh() const { return current_[int(ThemeRole::SurfaceContainerHigh)]; }
    QColor surfaceContainerHighest() const { return current_[int(ThemeRole::SurfaceContainerHighest)]; }
    QColor outline() const { return current_[int(ThemeRole::Outline)]; }
    QColor outlineVariant() const { return current_[int(ThemeRole::OutlineVariant)]; }
    QColor inverseSurface() const { return current_[int(ThemeRole::InverseSurface)]; }
    QColor inverseOnSurface() const { return current_[int(ThemeRole::InverseOnSurface)]; }
    QColor inversePrimary() const { return current_[int(ThemeRole::InversePrimary)]; }
    QColor shadow() const { return current_[int(ThemeRole::Shadow)]; }
    QColor scrim() const { return current_[int(ThemeRole::Scrim)]; }
    // While one palette fades to another this is a mix that belongs to neither; Palettes::accent
    // gives the fixed colour of a palette.
    QColor accent() const { return current_[int(ThemeRole::Accent)]; }
    // Changes with the palette only; switching brightness on a settled theme leaves it as it is.
    QColor darkBackground() const { return current_[int(ThemeRole::DarkBackground)]; }
    QColor surfaceBase() const { return current_[int(ThemeRole::SurfaceBase)]; }
    // Alpha fades along with the colour: halfway from the dark line's 0.14 to the light line's 0.3
    // it is 0.22.
    QColor line() const { return current_[int(ThemeRole::Line)]; }
    QColor canvas() const { return current_[int(ThemeRole::Canvas)]; }
    QColor appBar() const { return current_[int(ThemeRole::AppBar)]; }
    QColor card() const { return current_[int(ThemeRole::Card)]; }
    QColor field() const { return current_[int(ThemeRole::Field)]; }
    QColor fieldFocusBorder() const { return current_[int(ThemeRole::FieldFocusBorder)]; }
    QColor filledFocus() const { return current_[int(ThemeRole::FilledFocus)]; }
    QColor filledShadow() const { return current_[int(ThemeRole::FilledShadow)]; }
    QColor outlinedFill() const { return current_[int(ThemeRole::OutlinedFill)]; }
    QColor tileSelected() const { return current_[int(ThemeRole::TileSelected)]; }
    QColor tileSelectedContent() const { return current_[int(ThemeRole::TileSelectedContent)]; }
    QColor navBar() const { return current_[int(ThemeRole::NavBar)]; }
    QColor navIndicator() const { return current_[int(ThemeRole::NavIndicator)]; }
    QColor dialog() const { return current_[int(ThemeRole::Dialog)]; }
    QColor focus() const { return current_[int(ThemeRole::Focus)]; }
    QColor panel() const { return current_[int(ThemeRole::Panel)]; }
    QColor focusFill() const { return current_[int(ThemeRole::FocusFill)]; }
    QColor row() const { return current_[int(ThemeRole::Row)]; }
    QColor onFocusMuted() const { return current_[int(ThemeRole::OnFocusMuted)]; }
    QColor edge() const { return current_[int(ThemeRole::Edge)]; }
    QColor muted() const { return current_[int(ThemeRole::Muted)]; }
    QColor onFocus() const { return current_[int(ThemeRole::OnFocus)]; }
    QColor onFocusAccent() const { return current_[int(ThemeRole::OnFocusAccent)]; }
    QColor focusBorder() const { return current_[int(ThemeRole::FocusBorder)]; }
    QColor menuText() const { return current_[int(ThemeRole::MenuText)]; }
    QColor menuCurrent() const { return current_[int(ThemeRole::MenuCurrent)]; }
    // Equal in every theme, so it stays put through a fade.
    QColor menuBar() const { return current_[int(ThemeRole::MenuBar)]; }

signals:
    // Emitted once for each setTheme call that changes the target, before the colours start to
    // move; a handler that reads colours here still gets the old ones.
    void themeChanged();
    // Emitted on each tick of a fade and again at its end, so handlers run many times within 200
    // ms and should be cheap.
    void colorsChanged();

private:
    // Private, so that instance() is the one way to get a Theme; a second object would not follow
    // a setTheme call on the first.
    Theme();
    // Sets current_ to the blend of from_ and target_ at progress t; at 1 or above it takes the
    // target's colours as they are.
    void applyProgress(double t);
    // Replaced as a whole at the start of a change, ahead of the shown colours.
    BroviaTheme target_;
    // A snapshot of current_ that stays fixed for the whole fade. Blending from current_ instead
    // would compound on every tick, and the colours would rush towards the target.
    ThemeColors from_;
    ThemeColors current_;
    // Carries only the progress from 0 to 1, so a single animation drives all the colours in step.
    QVariantAnimation fade_;
};

}  // namespace nuvaro
