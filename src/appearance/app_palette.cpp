/*
 * Serves the palette data from one constant table, indexed by the integer value of the enum. The
 * accessors reach their row through info(), while parse() and fromIndex() turn a stored name or
 * number into a palette and fall back to mint, so what they return is a valid index for info().
 */
#include "appearance/app_palette.h"

namespace nuvaro::appPalette {

namespace {
// Row order must match AppPalette: a row inserted at a different place than its enum member shifts
// the names, pictures and colours of the palettes after it. Colours are 0xAARRGGBB with alpha FF.
constexpr AppPaletteInfo table[appPaletteCount] = {
    {"mint", "Brovia Mint", "aurora-glass", 0xFF7CE8C5, 0xFF071719},
    {"ocean", "Ocean", "orbital-blue", 0xFF82BAFF, 0xFF081329},
    {"cinema", "Cinema", "solar-silk", 0xFFFFCB85, 0xFF1B0C09},
    {"violet", "Violet", "prism-nebula", 0xFFD1AFFF, 0xFF180D24},
    {"ruby", "Ruby", "ruby-ribbon", 0xFFFF91A5, 0xFF18080F},
    {"rose", "Rose", "rose-silk", 0xFFF6A3DC, 0xFF180B18},
    {"tidal", "Tidal", "tidal-cyan", 0xFF82E4EF, 0xFF06171D},
    {"lime", "Lime", "lime-halo", 0xFFD0EC88, 0xFF101709},
    {"coral", "Coral", "coral-flow", 0xFFFFAE98, 0xFF1C0E0C},
    {"graphite", "Graphite", "graphite-glass", 0xFFC9D5E3, 0xFF0C1016},
    {"forest", "Forest", "forest-veil", 0xFF8CD4A6, 0xFF08160F},
    {"midnightGold", "Midnight Gold", "midnight-gold", 0xFFE7CB8F, 0xFF080F21},
    {"nordicIce", "Nordic Ice", "nordic-ice", 0xFFB9DFF5, 0xFF0A1520},
};
}  // namespace

// There is no range check, so a palette number from outside has to come through fromIndex().
const AppPaletteInfo& info(AppPalette p) { return table[int(p)]; }

const std::array<AppPalette, appPaletteCount>& all()
{
    static const std::array<AppPalette, appPaletteCount> members = [] {
        std::array<AppPalette, appPaletteCount> out{};
        for (int i = 0; i < appPaletteCount; ++i)
            out[i] = AppPalette(i);
        return out;
    }();
    return members;
}

AppPalette parse(const QString& text)
{
    // Case and spacing count: "midnightGold" is found, but its label "Midnight Gold" gives mint.
    for (int i = 0; i < appPaletteCount; ++i) {
        if (text == QLatin1String(table[i].name))
            return AppPalette(i);
    }
    return AppPalette::mint;
}

QString name(AppPalette p) { return QString::fromLatin1(info(p).name); }
QString label(AppPalette p) { return QString::fromLatin1(info(p).label); }
QString asset(AppPalette p) { return QStringLiteral("assets/themes/%1.png").arg(QLatin1String(info(p).imageStem)); }
QColor accent(AppPalette p) { return QColor::fromRgba(info(p).accent); }
QColor darkBackground(AppPalette p) { return QColor::fromRgba(info(p).darkBackground); }
QString textForm(AppPalette p) { return QStringLiteral("AppPalette.") + name(p); }

AppPalette fromIndex(int index)
{
    // 12 gives nordicIce; 13 and -1 both give mint.
    return index >= 0 && index < appPaletteCount ? AppPalette(index) : AppPalette::mint;
}

}  // namespace nuvaro::appPalette
