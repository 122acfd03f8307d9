#pragma once
// The 13 colour palettes of the application. A palette names its backdrop picture, the accent
// from which the colour scheme is generated and the background colour of the dark theme.

#include <QColor>
#include <QString>

#include <array>

namespace nuvaro {

enum class AppPalette {
    mint,
    ocean,
    cinema,
    violet,
    ruby,
    rose,
    tidal,
    lime,
    coral,
    graphite,
    forest,
    midnightGold,
    nordicIce,
};

inline constexpr int appPaletteCount = 13;

struct AppPaletteInfo {
    const char* name;       // the member name, also the stored form
    const char* label;      // shown as is in every language
    const char* imageStem;  // assets/themes/<stem>.png
    unsigned int accent;
    unsigned int darkBackground;
};

namespace appPalette {
const AppPaletteInfo& info(AppPalette p);
const std::array<AppPalette, appPaletteCount>& all();
// The member whose name equals the text exactly; mint for anything else.
AppPalette parse(const QString& text);
QString name(AppPalette p);
QString label(AppPalette p);
// "assets/themes/<stem>.png": the asset path; the picture is in the resources under ":/" + path.
QString asset(AppPalette p);
QColor accent(AppPalette p);
QColor darkBackground(AppPalette p);
// "AppPalette.<name>"
QString textForm(AppPalette p);
// The palette of an index 0..12 (mint outside).
AppPalette fromIndex(int index);
}  // namespace appPalette

}  // namespace nuvaro
