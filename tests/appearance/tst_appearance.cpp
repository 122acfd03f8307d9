// Palettes, the generated colour scheme, the theme's component colours, the looks and the
// backdrop bake (logic only; the backdrop on screen is in tst_ui_appearance).

#include "appearance/app_palette.h"
#include "appearance/color_scheme.h"
#include "appearance/contrast.h"
#include "appearance/hct.h"
#include "appearance/looks.h"
#include "appearance/theme.h"
#include "appearance/theme_backdrop.h"

#include <QElapsedTimer>
#include <QTest>

using namespace nuvaro;

// Each slot ending in "_data" fills the table for the slot of the same name, which Qt Test then
// runs once per row. The slots share no state, so any of them can be run alone.
class TestAppearance : public QObject {
    Q_OBJECT

private slots:
    void parsePalette_data();
    void parsePalette();
    void paletteTable();
    void hctRoundTrip_data();
    void hctRoundTrip();
    void schemeKeepsHueAndContrast_data();
    void schemeKeepsHueAndContrast();
    void themeComponentColours();
    void panelLookFocusFill();
    void contrastRatios_data();
    void contrastRatios();
    void contrastRuleCountsEveryBackground();
    void fixedColoursOfTheTvLook_data();
    void fixedColoursOfTheTvLook();
    void backdropKeyAndSize_data();
    void backdropKeyAndSize();
    void bakePaintsPictureUnderVeil();
    void bakeOfMissingAssetIsEmpty();
};

void TestAppearance::parsePalette_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // The parser has no error result: text that matches no name exactly, including its case, gives
    // mint. A stored name that is no longer known therefore still yields a usable palette.
    QTest::newRow("empty") << "" << int(AppPalette::mint);
    QTest::newRow("unknown") << "sunset" << int(AppPalette::mint);
    QTest::newRow("other case") << "NordicIce" << int(AppPalette::mint);
    QTest::newRow("text form is not a name") << "AppPalette.ocean" << int(AppPalette::mint);
    QTest::newRow("nordicIce") << "nordicIce" << int(AppPalette::nordicIce);
    QTest::newRow("midnightGold") << "midnightGold" << int(AppPalette::midnightGold);
    QTest::newRow("mint") << "mint" << int(AppPalette::mint);
}

void TestAppearance::parsePalette()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(int(appPalette::parse(text)), expected);
}

void TestAppearance::paletteTable()
{
    // The count is pinned so that adding or removing a palette is a deliberate change here as
    // well.
    QCOMPARE(int(appPalette::all().size()), 13);
    for (AppPalette p : appPalette::all())
        QCOMPARE(appPalette::parse(appPalette::name(p)), p);  // the stored form reads back
    // Picture names do not follow the palette names, as mint and "aurora-glass" show, so the
    // assets have to be looked up and not built from the name.
    QCOMPARE(appPalette::asset(AppPalette::mint), QString("assets/themes/aurora-glass.png"));
    QCOMPARE(appPalette::asset(AppPalette::nordicIce), QString("assets/themes/nordic-ice.png"));
    QCOMPARE(appPalette::label(AppPalette::midnightGold), QString("Midnight Gold"));
    // This prefixed form is for display; parse() does not read it back, which the "text form is
    // not a name" row above covers.
    QCOMPARE(appPalette::textForm(AppPalette::midnightGold), QString("AppPalette.midnightGold"));
    QCOMPARE(appPalette::accent(AppPalette::cinema).rgba(), 0xFFFFCB85u);
    QCOMPARE(appPalette::darkBackground(AppPalette::ocean).rgba(), 0xFF081329u);
    // The prefix ":/" looks in the Qt resources, so this fails when a picture was not built into
    // the program, even if the file exists on disk.
    for (AppPalette p : appPalette::all())
        QVERIFY2(QFile::exists(QStringLiteral(":/") + appPalette::asset(p)), qPrintable(appPalette::asset(p)));
}

void TestAppearance::hctRoundTrip_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");
    QTest::newRow("blue mid") << 260.0 << 36.0 << 40.0;
    QTest::newRow("green light") << 150.0 << 36.0 << 90.0;
    QTest::newRow("red dark") << 25.0 << 40.0 << 20.0;
    QTest::newRow("yellow light") << 95.0 << 30.0 << 80.0;
    // No sRGB colour is this vivid at such a light tone. The solver has to give up chroma and keep
    // hue and tone, which the other checks still measure.
    QTest::newRow("out of gamut chroma is lowered") << 270.0 << 120.0 << 85.0;
}

void TestAppearance::hctRoundTrip()
{
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);
    const colour::Argb argb = colour::Hct::solve(hue, chroma, tone);
    const colour::Hct back = colour::Hct::fromArgb(argb);
    // The colour passes through 8-bit channels, so hue and tone come back slightly changed and are
    // compared with a tolerance.
    QVERIFY2(std::abs(back.tone - tone) < 0.6, qPrintable(QString::number(back.tone)));
    double dh = std::abs(back.hue - hue);
    // Hue is an angle: 359 and 1 differ by 358 as plain numbers but by 2 on the circle, so the
    // shorter way round is taken.
    dh = std::min(dh, 360.0 - dh);
    QVERIFY2(dh < 3.0, qPrintable(QString::number(back.hue)));
    // Bounded from above only, because a chroma outside the gamut is lowered; the 1.5 allows for
    // rounding.
    QVERIFY(back.chroma <= chroma + 1.5);
    // Pure white and black have their extremes.
    QCOMPARE(colour::Hct::solve(hue, chroma, 100.0), 0xFFFFFFFFu);
    // At either end of the tone scale there is no room for colour, so hue and chroma must have no
    // effect, whatever the row.
    QCOMPARE(colour::Hct::solve(hue, chroma, 0.0), 0xFF000000u);
}

void TestAppearance::schemeKeepsHueAndContrast_data()
{
    QTest::addColumn<int>("palette");
    QTest::addColumn<bool>("dark");
    // Two rows for each palette, 26 with the present 13, so a failure names both the palette and
    // the brightness.
    for (AppPalette p : appPalette::all()) {
        QTest::newRow(qPrintable(appPalette::name(p) + " dark")) << int(p) << true;
        QTest::newRow(qPrintable(appPalette::name(p) + " light")) << int(p) << false;
    }
}

void TestAppearance::schemeKeepsHueAndContrast()
{
    QFETCH(int, palette);
    QFETCH(bool, dark);
    const QColor accent = appPalette::accent(AppPalette(palette));
    const ColorScheme s = ColorScheme::fromSeed(accent, dark);
    QCOMPARE(s.dark, dark);
    // The hue is measured from the accent itself, as the scheme may change tone and chroma but has
    // to keep the colour recognisable.
    const double seedHue = colour::Hct::fromArgb(accent.rgba()).hue;
    for (const QColor& c : {s.primary, s.primaryContainer}) {
        const double hue = colour::Hct::fromArgb(c.rgba()).hue;
        double dh = std::abs(hue - seedHue);
        // Measured the short way round the circle, so a reddish accent near 0 degrees does not
        // fail against a hue near 360.
        dh = std::min(dh, 360.0 - dh);
        QVERIFY2(dh < 4.0, qPrintable(QString("hue %1 vs seed %2").arg(hue).arg(seedHue)));
    }
    // 4.5:1 is the WCAG minimum for normal text. Each pair is a fill and the content colour drawn
    // on it, so changing either one alone can break the pair.
    QVERIFY(colour::contrastRatio(s.primary.rgba(), s.onPrimary.rgba()) >= 4.5);
    QVERIFY(colour::contrastRatio(s.primaryContainer.rgba(), s.onPrimaryContainer.rgba()) >= 4.5);
    QVERIFY(colour::contrastRatio(s.surface.rgba(), s.onSurface.rgba()) >= 4.5);
    QVERIFY(colour::contrastRatio(s.secondaryContainer.rgba(), s.onSecondaryContainer.rgba()) >= 4.5);
    // Tone order of the brightness: dark schemes have light primaries on dark surfaces.
    const double primaryTone = colour::lstarFromArgb(s.primary.rgba());
    const double surfaceTone = colour::lstarFromArgb(s.surface.rgba());
    // The conditional binds weaker than "&&", so each brightness has its own pair of conditions.
    // Tones run from 0 for black to 100 for white.
    QVERIFY(dark ? primaryTone > 70 && surfaceTone < 10 : primaryTone < 50 && surfaceTone > 90);
}

void TestAppearance::themeComponentColours()
{
    // Both brightnesses come from the same palette, so differences between the two come from the
    // brightness alone.
    const BroviaTheme dark = broviaTheme(AppPalette::cinema, true);
    const BroviaTheme light = broviaTheme(AppPalette::cinema, false);
    const QColor accent = QColor::fromRgba(0xFFFFCB85);
    // 62 % of the way from the accent to black.
    const QColor fill = dark.color(ThemeRole::FilledFocus);
    // Scaling each channel by 0.38 leaves 62 % black: 255 gives 96.9 and so 97, 203 gives 77.14
    // and so 77, 133 gives 50.54 and so 51.
    QCOMPARE(fill.red(), int(std::lround(0xFF * 0.38)));
    QCOMPARE(fill.green(), int(std::lround(0xCB * 0.38)));
    QCOMPARE(fill.blue(), int(std::lround(0x85 * 0.38)));
    // Translucent roles are compared with a colour made by the same helper, so the alpha is
    // rounded the same way on both sides.
    QCOMPARE(dark.color(ThemeRole::FilledShadow), withOpacity(accent, 0.3));
    // The literals are written as alpha, red, green, blue; the leading FF also checks that the
    // canvas is opaque.
    QCOMPARE(dark.color(ThemeRole::Canvas).rgba(), 0xFF1B0C09u);
    QCOMPARE(light.color(ThemeRole::Canvas).rgba(), 0xFFF3F6F8u);
    QCOMPARE(dark.color(ThemeRole::Card), withOpacity(QColor::fromRgba(0xFF0A101E), 0.72));
    QCOMPARE(light.color(ThemeRole::Card), withOpacity(Qt::white, 0.86));
    QCOMPARE(light.color(ThemeRole::Field), withOpacity(Qt::white, 0.88));
    QCOMPARE(dark.color(ThemeRole::Line), withOpacity(Qt::white, 0.14));
    // The dark line is a fixed translucent white, while the light one follows the scheme's
    // outline, since white would not show on light surfaces.
    QCOMPARE(light.color(ThemeRole::Line), withOpacity(light.scheme.outline, 0.3));
    QCOMPARE(dark.color(ThemeRole::TileSelected), withOpacity(dark.scheme.primary, 0.22));
    QCOMPARE(light.color(ThemeRole::TileSelected), withOpacity(light.scheme.primary, 0.15));
    // The dark theme uses the raw accent here and not the scheme's primary, which is a separately
    // derived colour.
    QCOMPARE(dark.color(ThemeRole::TileSelectedContent), accent);
    QCOMPARE(light.color(ThemeRole::TileSelectedContent), light.scheme.onPrimaryContainer);
    // In the dark theme a dialog has the same colour as the canvas; in the light one it is pure
    // white on a slightly grey canvas.
    QCOMPARE(dark.color(ThemeRole::Dialog).rgba(), 0xFF1B0C09u);
    QCOMPARE(light.color(ThemeRole::Dialog).rgba(), 0xFFFFFFFFu);
    QCOMPARE(dark.color(ThemeRole::Focus), withOpacity(dark.scheme.primary, 0.32));
    QCOMPARE(dark.color(ThemeRole::NavIndicator), withOpacity(dark.scheme.primary, 0.24));
}

void TestAppearance::panelLookFocusFill()
{
    QVERIFY(tvLook());  // the desktop is always in the TV look
    // The look and the kind of device are separate questions: the TV look is on here although the
    // device is not a TV.
    QVERIFY(!DeviceLook::instance()->isTv());
    for (bool dark : {true, false}) {
        const ColorScheme s = ColorScheme::fromSeed(appPalette::accent(AppPalette::violet), dark);
        // The first value selects the TV look and the second supplies the colours, so both looks
        // can be built here without changing any global setting.
        const PanelLook tv{true, s};
        QCOMPARE(tv.panel(), withOpacity(s.surface, 0.86));
        QCOMPARE(tv.row(), withOpacity(s.surfaceContainerHighest, 0.72));
        QCOMPARE(tv.edge(), s.outlineVariant);
        QCOMPARE(tv.muted(), s.onSurfaceVariant);
        const PanelLook touch{false, s};
        // The touch look marks focus with a faint 14 % veil, so the content on it can keep its
        // ordinary colours, unlike the solid fill of the TV look.
        QCOMPARE(touch.focusFill(), withOpacity(s.onSurface, 0.14));
        QCOMPARE(touch.onFocusMuted(), s.onSurfaceVariant);
        QCOMPARE(touch.onFocus(), s.onSurface);
    }
    // White with black content on the dark brightness; on the light one a white fill would
    // vanish on the near-white surfaces, so the scheme's primary and on-primary stand in.
    const PanelLook dark{true, ColorScheme::fromSeed(appPalette::accent(AppPalette::violet), true)};
    QCOMPARE(dark.focusFill(), QColor(Qt::white));
    QCOMPARE(dark.onFocus(), QColor(Qt::black));
    // Muted text on the white fill is black at 54 %, not the scheme's muted colour, which is
    // chosen for dark surfaces and would be faint on white.
    QCOMPARE(dark.onFocusMuted(), withOpacity(Qt::black, 0.54));
    QCOMPARE(dark.focusBorder(), QColor(Qt::white));
    const PanelLook light{true, ColorScheme::fromSeed(appPalette::accent(AppPalette::violet), false)};
    QCOMPARE(light.focusFill(), light.scheme.primary);
    QCOMPARE(light.onFocus(), light.scheme.onPrimary);
    // Muted and normal content share one colour on the light fill, so the muted text gives up its
    // difference to stay readable.
    QCOMPARE(light.onFocusMuted(), light.scheme.onPrimary);
    QCOMPARE(light.focusBorder(), light.scheme.primary);
    // A focus ring is drawn whatever the look: the touch look keeps it too.
    QCOMPARE((PanelLook{false, light.scheme}.focusBorder()), light.scheme.primary);
}

void TestAppearance::contrastRatios_data()
{
    QTest::addColumn<QColor>("top");
    QTest::addColumn<QColor>("below");
    QTest::addColumn<double>("expected");
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, here 1.05 / 0.05 =
    // 21, the largest possible.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    // Equal colours give 1.05 / 1.05 = 1, the smallest possible ratio.
    QTest::newRow("white on white") << QColor(Qt::white) << QColor(Qt::white) << 1.0;
    QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    // Mid grey 0x777777 is the familiar 4.48:1 on white.
    QTest::newRow("grey 777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.478;
    // This is the fixed menu text of the dark TV look. At about 1.4:1 on white it cannot serve as
    // text there, which is why the light look replaces it.
    QTest::newRow("menu grey on white") << QColor::fromRgba(0xFFD4D8E0) << QColor(Qt::white) << 1.429;
    // Half-transparent black over white reads as its blend (a mid grey).
    QTest::newRow("black at half on white") << withOpacity(Qt::black, 0.5) << QColor(Qt::white) << 3.977;
    // A translucent background is taken over white first.
    QTest::newRow("black on clear") << QColor(Qt::black) << QColor(Qt::transparent) << 21.0;
}

void TestAppearance::contrastRatios()
{
    QFETCH(QColor, top);
    QFETCH(QColor, below);
    QFETCH(double, expected);
    QVERIFY2(std::abs(contrast::ratio(top, below) - expected) < 0.01, qPrintable(QString::number(contrast::ratio(top, below))));
    // The rule keeps a colour that reaches the ratio and replaces one that does not.
    const QColor role(Qt::darkGreen);
    // The minimum is set just below and just above the measured ratio, so both sides of the
    // decision are covered in each row. The replacement itself is not measured: with black on
    // white the second call asks for 21.01, which no colour reaches, and still returns the role.
    QCOMPARE(contrast::readable(top, role, {below}, expected - 0.01), top);
    QCOMPARE(contrast::readable(top, role, {below}, expected + 0.01), role);
}

void TestAppearance::contrastRuleCountsEveryBackground()
{
    // One background where the colour fails is enough to replace it.
    const QColor role(Qt::darkGreen);
    // White reaches 21:1 on black and about 16:1 on the dark grey, so it is kept.
    QCOMPARE(contrast::readable(Qt::white, role, {Qt::black, QColor(0x20, 0x20, 0x20)}, 3.0), QColor(Qt::white));
    // The second background is the light canvas, where white has only about 1.1:1. The good ratio
    // on black does not make up for it.
    QCOMPARE(contrast::readable(Qt::white, role, {Qt::black, QColor(0xF3, 0xF6, 0xF8)}, 3.0), role);
    // The lowest ratio is a minimum and not an average: 21 on black and 1 on white give 1.
    QCOMPARE(contrast::lowestRatio(Qt::white, {Qt::black, Qt::white}), 1.0);
}

void TestAppearance::fixedColoursOfTheTvLook_data()
{
    QTest::addColumn<int>("palette");
    // One row for each palette, since the light colours depend on the scheme and every scheme has
    // to reach the limits.
    for (AppPalette p : appPalette::all())
        QTest::newRow(qPrintable(appPalette::name(p))) << int(p);
}

void TestAppearance::fixedColoursOfTheTvLook()
{
    QFETCH(int, palette);
    const AppPalette p = AppPalette(palette);
    using R = ThemeRole;
    // Dark: exactly the fixed colours, whatever the palette.
    const BroviaTheme dark = broviaTheme(p, true, true);
    QCOMPARE(dark.color(R::FocusFill).rgba(), 0xFFFFFFFFu);
    QCOMPARE(dark.color(R::OnFocus).rgba(), 0xFF000000u);
    QCOMPARE(dark.color(R::OnFocusMuted), withOpacity(Qt::black, 0.54));
    // The exception among these: the accent on the focus fill follows the palette's scheme.
    QCOMPARE(dark.color(R::OnFocusAccent), dark.scheme.primary);
    QCOMPARE(dark.color(R::MenuText).rgba(), 0xFFD4D8E0u);
    QCOMPARE(dark.color(R::MenuCurrent).rgba(), 0xFF7CB4FFu);
    QCOMPARE(dark.color(R::MenuBar).rgba(), 0xFF3B82F6u);
    QCOMPARE(dark.color(R::FocusBorder).rgba(), 0xFFFFFFFFu);

    // Light: text reaches 4.5:1 on what it sits on, the focus fill 3:1 against every surface
    // around it; where a fixed colour fails the scheme's colour is used.
    const BroviaTheme light = broviaTheme(p, false, true);
    const ColorScheme& s = light.scheme;
    const QList<QColor> surfaces = PanelLook::lightSurfaces(s);
    const QColor canvas = light.color(R::Canvas);
    // The panel is translucent, so it is laid over the canvas first. Without this step the ratio
    // would be taken as if white lay behind it.
    const QColor menuPanel = contrast::over(withOpacity(s.surface, 0.55), canvas);
    const QColor fill = light.color(R::FocusFill);
    QVERIFY2(contrast::lowestRatio(fill, surfaces) >= contrast::fillMinimum, qPrintable(fill.name()));
    // The surfaces are put together here and the limit is written as a number, so this check still
    // holds when the list from lightSurfaces() or the named minimum changes.
    QVERIFY(contrast::lowestRatio(fill, {canvas, menuPanel, contrast::over(light.color(R::Card), canvas)}) >= 3.0);
    QCOMPARE(fill, s.primary);  // white never stands out from the light surfaces
    QVERIFY(contrast::ratio(light.color(R::OnFocus), fill) >= contrast::textMinimum);
    QVERIFY(contrast::ratio(light.color(R::OnFocusMuted), fill) >= contrast::textMinimum);
    // The accent on the fill has to meet only the lower limit for shapes, not the one for text.
    QVERIFY(contrast::ratio(light.color(R::OnFocusAccent), fill) >= contrast::fillMinimum);
    // The ring round a focused card or note stands out from the card and the canvas around it.
    const QColor ring = light.color(R::FocusBorder);
    QVERIFY2(contrast::lowestRatio(ring, surfaces) >= contrast::fillMinimum, qPrintable(ring.name()));
    QVERIFY(contrast::ratio(light.color(R::MenuText), menuPanel) >= contrast::textMinimum);
    QVERIFY(contrast::ratio(light.color(R::MenuCurrent), menuPanel) >= contrast::textMinimum);
    // The fixed menu colours are too pale for the light panel, so the scheme's colours have to
    // appear in their place.
    QCOMPARE(light.color(R::MenuText), s.onSurfaceVariant);
    QCOMPARE(light.color(R::MenuCurrent), s.primary);
    QCOMPARE(light.color(R::MenuBar).rgba(), 0xFF3B82F6u);  // a bar, not text: it stays
    // The current page's label stays apart from the others.
    QVERIFY(light.color(R::MenuCurrent) != light.color(R::MenuText));
}

void TestAppearance::backdropKeyAndSize_data()
{
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<QString>("ratioText");
    QTest::addColumn<QSize>("bitmap");
    // 1920 / 1080 is 1.7778, so the key says 1.78; the bitmap is 960 wide and 960 / 1.7778 = 540
    // high.
    QTest::newRow("1920x1080") << QSizeF(1920, 1080) << "1.78" << QSize(960, 540);
    QTest::newRow("1280x800") << QSizeF(1280, 800) << "1.60" << QSize(960, 600);
    // 1282 / 721 is 1.7781, which has the same two decimals. Resizing by a pixel or two thus needs
    // no new bake, and 960 / 1.7781 = 539.9 gives the same 540 lines.
    QTest::newRow("1282x721 keeps the key of 1280x720") << QSizeF(1282, 721) << "1.78" << QSize(960, 540);
    // A width of 0 has no usable ratio, so 16:9 stands in until the window has a size.
    QTest::newRow("width 0 is 16:9") << QSizeF(0, 720) << "1.78" << QSize(960, 540);
    // Shows that the size comes from the full ratio and not from the text in the key: 960 / 1.7143
    // is 560, while 960 / 1.71 would be 561.4.
    QTest::newRow("minimum window") << QSizeF(960, 560) << "1.71" << QSize(960, 560);
}

void TestAppearance::backdropKeyAndSize()
{
    QFETCH(QSizeF, window);
    QFETCH(QString, ratioText);
    QFETCH(QSize, bitmap);
    const double ratio = backdropRatio(window);
    // The key holds everything that decides the picture: asset, brightness and ratio. Leaving one
    // out would let a stale bitmap pass as current.
    QCOMPARE(backdropKey("assets/themes/aurora-glass.png", true, ratio),
             "assets/themes/aurora-glass.png|true|" + ratioText);
    QCOMPARE(backdropBitmapSize(ratio), bitmap);
}

void TestAppearance::bakePaintsPictureUnderVeil()
{
    const QString asset = appPalette::asset(AppPalette::lime);
    const QImage dark = bakeBackdrop(asset, true, 1280.0 / 800.0);
    QCOMPARE(dark.size(), QSize(960, 600));
    const QImage light = bakeBackdrop(asset, false, 1280.0 / 800.0);
    QCOMPARE(light.size(), QSize(960, 600));
    // Averages every tenth pixel of one column, so that single details of the picture do not
    // decide the comparison. The divisor equals the number of samples because the height is a
    // multiple of 10: 600 lines give 60 samples.
    auto lightness = [](const QImage& img, int x) {
        double sum = 0;
        for (int y = 0; y < img.height(); y += 10)
            sum += QColor(img.pixel(x, y)).lightnessF();
        return sum / (img.height() / 10);
    };
    // Dark veil: strongest (darkest) at the left edge; light veil: whitest at the left.
    QVERIFY(lightness(dark, 2) < lightness(dark, 957));
    // Columns 2 and 957 lie just inside the edges of the 960 wide bitmap, where the veil differs
    // the most.
    QVERIFY(lightness(light, 2) > lightness(light, 957));
    QVERIFY(lightness(light, 480) > lightness(dark, 480));
    // The picture shows through the veil: the bitmap is not one flat colour.
    QVERIFY(dark.pixel(900, 100) != dark.pixel(900, 500) || dark.pixel(700, 300) != dark.pixel(950, 300));
}

void TestAppearance::bakeOfMissingAssetIsEmpty()
{
    // A null image is the only sign of failure; the backdrop item relies on it to show the plain
    // colour.
    QVERIFY(bakeBackdrop("assets/themes/none.png", true, 1.5).isNull());
}

// Creates the application object before the tests run. The include after it holds the meta-object
// code, which a Q_OBJECT class defined in a source file needs.
QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
