// The settings page as data: which rows each category holds for a state of the shell (sources,
// the television flag and its engine, the parental lock, the cloud link), the labels of values and
// options (track languages in Swedish and English, unknown region codes), and the rows pane's
// Left rule over rectangles.

#include "features/settings/settings_tables.h"
#include "l10n/app_localizations.h"
#include "support/test_env.h"

#include <QTest>

using namespace nuvaro;

// Makes both types usable in test data columns. Once the element type is declared, Qt also accepts
// a QList of it, which is the form the tables use.
Q_DECLARE_METATYPE(nuvaro::Source)
Q_DECLARE_METATYPE(nuvaro::SettingsFocusCandidate)

namespace {

// Callers dereference the returned pointer inside the call expression. The temporary lives until
// that expression ends, so a reference taken from it must not be kept longer.
std::shared_ptr<const AppLocalizations> english() { return lookupAppLocalizations(u"en"); }

// The type decides which key holds the address: "server" for xtream and "url" for the others,
// "file" included.
Source source(const QString& id, const QString& type)
{
    Source s;
    s.id = id;
    s.name = "List " + id;
    s.config = {{"type", type.toStdString()}};
    if (type == "xtream")
        s.config["server"] = "http://127.0.0.1:9";
    else
        s.config["url"] = "http://127.0.0.1:9/list.m3u";
    return s;
}

// Comparing this list checks in one step that no row is missing, none is extra and the order is
// right.
QStringList ids(const SettingsCategorySpec& category)
{
    QStringList out;
    for (const SettingsRowSpec& row : category.rows)
        out << row.id;
    return out;
}

// The pointer leads into the category's own rows, so the category must outlive it. Tests therefore
// keep the category in a variable instead of searching a temporary. Callers use the result without
// a null check: they compare ids() first, and a failed QCOMPARE leaves the test before a missing
// row could be dereferenced.
const SettingsRowSpec* find(const SettingsCategorySpec& category, const QString& id)
{
    for (const SettingsRowSpec& row : category.rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

// These values are used directly as indexes into the result of settings::categories, so they must
// follow its order. The first test checks the titles in that order; a new category needs a
// matching entry at the same position.
enum Category { Account, Playlists, Appearance, Playback, Parental, Region, About };

}  // namespace

// Nothing is carried from one test to the next: each builds its inputs afresh, so the order of the
// tests does not matter.
class TestSettingsTables : public QObject {
    Q_OBJECT
private slots:
    void sevenCategoriesInOrder();
    void playlistRows_data();
    void playlistRows();
    void playbackRowsFollowTheTelevisionFlag_data();
    void playbackRowsFollowTheTelevisionFlag();
    void parentalRows_data();
    void parentalRows();
    void accountFollowsTheCloudLink();
    void trackLanguageNames_data();
    void trackLanguageNames();
    void valueLabels();
    void leftNeighbour_data();
    void leftNeighbour();
};

void TestSettingsTables::sevenCategoriesInOrder()
{
    // Apart from the version the inputs keep their defaults. The values expected below, English,
    // Dark and Sverige, thus also pin down what an untouched SettingsInputs means.
    SettingsInputs in;
    in.version = "1.0.11+927";
    const auto cats = settings::categories(in, *english());
    QCOMPARE(cats.size(), 7);
    QStringList titles;
    for (const auto& c : cats)
        titles << c.title;
    QCOMPARE(titles, QStringList({"Account and devices", "Playlists", "Appearance", "Playback", "Parental lock",
                                  "Content and region", "About Nuvaro"}));
    QCOMPARE(ids(cats[Appearance]), QStringList({"choose-language", "choose-theme", "palette-gap", "palette-picker"}));
    QCOMPARE(find(cats[Appearance], "choose-language")->value, QString("English"));
    QCOMPARE(find(cats[Appearance], "choose-theme")->value, QString("Dark"));
    QCOMPARE(ids(cats[Region]), QStringList({"region-info", "choose-region"}));
    QCOMPARE(find(cats[Region], "choose-region")->value, QString("Sverige"));
    QCOMPARE(ids(cats[About]), QStringList({"storage-info", "about-info", "legal-gap", "legal-links"}));
    // The version without its build number, a line break, then the text about the program.
    QVERIFY(find(cats[About], "about-info")->hint.startsWith("Version 1.0.11\nAn independent media player"));
}

// Rows for sources come first, in the order of the list, with the source id behind a "source:"
// prefix. The two fixed rows follow even when there are no sources. Only the file source cannot be
// refreshed.
void TestSettingsTables::playlistRows_data()
{
    QTest::addColumn<QList<Source>>("sources");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<bool>>("refreshable");
    QTest::newRow("no sources") << QList<Source>{} << QStringList{"add-playlist", "choose-refresh-interval"}
                                << QList<bool>{};
    QTest::newRow("address, file and xtream")
        << QList<Source>{source("a", "url"), source("f", "file"), source("x", "xtream")}
        << QStringList{"source:a", "source:f", "source:x", "add-playlist", "choose-refresh-interval"}
        << QList<bool>{true, false, true};
}

void TestSettingsTables::playlistRows()
{
    QFETCH(QList<Source>, sources);
    QFETCH(QStringList, rows);
    QFETCH(QList<bool>, refreshable);
    SettingsInputs in;
    in.sources = sources;
    in.refreshInterval = RefreshInterval::every12h;
    const SettingsCategorySpec playlists = settings::categories(in, *english())[Playlists];
    QCOMPARE(ids(playlists), rows);
    // Row i belongs to source i because nothing precedes the source rows. With an empty list the
    // loop does not run and only the fixed rows are checked.
    for (int i = 0; i < sources.size(); ++i) {
        const SettingsRowSpec& r = playlists.rows[i];
        QCOMPARE(r.title, sources[i].name);
        QCOMPARE(r.hint, QString("Local to this device"));
        // The row keeps the bare id in a field of its own, so an action can find the source
        // without cutting the prefix off the row id.
        QCOMPARE(r.sourceId, sources[i].id);
        QCOMPARE(r.refreshable, refreshable[i]);
        QVERIFY(r.actionable);  // takes the focus, does nothing itself
        QVERIFY(!r.chevron);
    }
    const SettingsRowSpec* interval = find(playlists, "choose-refresh-interval");
    QCOMPARE(interval->value, QString("Every 12 hours"));
    QVERIFY(interval->chevron && interval->actionable);
}

// The engine row depends on the television flag alone. The hardware row shows on a desktop
// whatever engine is stored, and on a television only when that engine is mpv.
void TestSettingsTables::playbackRowsFollowTheTelevisionFlag_data()
{
    QTest::addColumn<bool>("isTv");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("engineRow");
    QTest::addColumn<bool>("hardwareRow");
    QTest::newRow("desktop") << false << "" << false << true;
    // A stored engine has no effect on a desktop: the rows equal those of the case before.
    QTest::newRow("desktop, mpv stored") << false << "mpv" << false << true;
    // An empty engine on a television means the Android player, which takes the hardware switch
    // away.
    QTest::newRow("television, own player") << true << "" << true << false;
    QTest::newRow("television, mpv") << true << "mpv" << true << true;
}

void TestSettingsTables::playbackRowsFollowTheTelevisionFlag()
{
    QFETCH(bool, isTv);
    QFETCH(QString, engine);
    QFETCH(bool, engineRow);
    QFETCH(bool, hardwareRow);
    SettingsInputs in;
    in.isTv = isTv;
    in.player.engine = engine;
    const SettingsCategorySpec playback = settings::categories(in, *english())[Playback];
    // The expected list is built in display order, with each optional row added at its place. A
    // row that appears in the right case but at the wrong position therefore fails too.
    QStringList expected{"controls-timeout"};
    if (engineRow)
        expected << "player-engine";
    expected << "default-audio" << "default-subtitles" << "switch-clock" << "subtitle-size" << "buffer";
    if (hardwareRow)
        expected << "switch-hardware";
    expected << "switch-trakt" << "switch-compact-lists" << "switch-fill-screen";
    QCOMPARE(ids(playback), expected);
    // The rule is also checked on its own, so the function and the row it controls cannot drift
    // apart.
    QCOMPARE(settings::hardwareSwitchApplies(isTv, engine), hardwareRow);
    if (engineRow)
        QCOMPARE(find(playback, "player-engine")->value,
                 engine == "mpv" ? QString("mpv (older)") : QString("Android player (fastest)"));
    QCOMPARE(find(playback, "controls-timeout")->value, QString("4 seconds"));
    // The Trakt hint ends with the fixed notice on a line of its own.
    QVERIFY(find(playback, "switch-trakt")->hint.endsWith(
        "\nNuvaro uses Trakt but is not endorsed or certified by Trakt."));
    // A row without an explanation has an empty hint, not a placeholder text.
    QCOMPARE(find(playback, "switch-clock")->hint, QString());
    QCOMPARE(find(playback, "switch-clock")->kind, SettingsRowKind::Switch);
}

// The title follows hasPin, the actionable flag follows loaded, and the extra lock row needs an
// open lock with an intact record. Before loading, the PIN row is already there but cannot be
// used.
void TestSettingsTables::parentalRows_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("hasPin");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<bool>("corrupt");
    QTest::addColumn<QString>("pinTitle");
    QTest::addColumn<bool>("pinActionable");
    QTest::addColumn<bool>("lockNow");
    QTest::newRow("not loaded") << false << false << false << false << "Create PIN" << false << false;
    QTest::newRow("loaded, no PIN") << true << false << false << false << "Create PIN" << true << false;
    QTest::newRow("with PIN, locked") << true << true << false << false << "Change PIN" << true << false;
    QTest::newRow("lock open") << true << true << true << false << "Change PIN" << true << true;
    // Differs from the case before only in the corrupt flag, and that alone removes the lock row
    // although unlocked is still true. Changing the PIN stays possible.
    QTest::newRow("corrupt record, unlocked") << true << true << true << true << "Change PIN" << true << false;
}

void TestSettingsTables::parentalRows()
{
    QFETCH(bool, loaded);
    QFETCH(bool, hasPin);
    QFETCH(bool, unlocked);
    QFETCH(bool, corrupt);
    QFETCH(QString, pinTitle);
    QFETCH(bool, pinActionable);
    QFETCH(bool, lockNow);
    SettingsInputs in;
    // The order here is loaded, hasPin, corrupt, unlocked, while the table lists unlocked before
    // corrupt. All four are bool, so a swap would compile without a word. The "lock open" case
    // becomes {true, true, false, true}.
    in.parental = {loaded, hasPin, corrupt, unlocked};
    const SettingsCategorySpec parental = settings::categories(in, *english())[Parental];
    QStringList expected{"parental-info", "configure-parental-pin"};
    if (lockNow)
        expected << "parental-lock-now";
    QCOMPARE(ids(parental), expected);
    const SettingsRowSpec* pin = find(parental, "configure-parental-pin");
    QCOMPARE(pin->title, pinTitle);
    QCOMPARE(pin->actionable, pinActionable);
}

// The category holds exactly one row in both states: the link replaces the information row with
// the card instead of adding to it.
void TestSettingsTables::accountFollowsTheCloudLink()
{
    SettingsInputs in;
    in.cloudController = false;
    SettingsCategorySpec account = settings::categories(in, *english())[Account];
    QCOMPARE(ids(account), QStringList{"account-info"});
    QCOMPARE(account.rows[0].kind, SettingsRowKind::Info);
    QCOMPARE(account.rows[0].hint, QString("Local playlists work without an account."));
    in.cloudController = true;
    // The rows are a snapshot of the inputs, so changing the flag has no effect until the
    // categories are built again.
    account = settings::categories(in, *english())[Account];
    QCOMPARE(ids(account), QStringList{"cloud-card"});
    QCOMPARE(account.rows[0].kind, SettingsRowKind::CloudCard);
}

void TestSettingsTables::trackLanguageNames_data()
{
    QTest::addColumn<QString>("ui");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("label");
    // The empty code means automatic, which is different from "off", a choice of its own.
    QTest::newRow("automatic") << "en" << "" << "Automatic (as the film)";
    QTest::newRow("off") << "en" << "off" << "Off";
    QTest::newRow("English in English") << "en" << "en" << "English";
    QTest::newRow("German in English") << "en" << "de" << "German";
    QTest::newRow("English in Swedish") << "sv" << "en" << "Engelska";
    QTest::newRow("German in Swedish") << "sv" << "de" << "Tyska";
    // French stands for an interface language without its own table of track language names: the
    // label falls back to English instead of showing the bare code.
    QTest::newRow("German in French: English names") << "fr" << "de" << "German";
}

void TestSettingsTables::trackLanguageNames()
{
    QFETCH(QString, ui);
    QFETCH(QString, code);
    QFETCH(QString, label);
    const auto t = lookupAppLocalizations(ui);
    QCOMPARE(settings::trackLanguageLabel(code, *t), label);
}

void TestSettingsTables::valueLabels()
{
    const auto t = english();
    // Options of the sound choice: automatic, then the eleven codes; subtitles add "off".
    const auto audio = settings::trackLanguageOptions(false, *t);
    const auto subtitles = settings::trackLanguageOptions(true, *t);
    // One automatic entry and eleven languages make 12; "off" makes it 13 for subtitles.
    QCOMPARE(audio.size(), 12);
    QCOMPARE(subtitles.size(), 13);
    QCOMPARE(audio[0].value.toString(), QString());
    // "Off" goes in right after automatic and moves the languages down by one. Swedish is at index
    // 1 for sound and therefore at 2 for subtitles.
    QCOMPARE(subtitles[1].value.toString(), QString("off"));
    QCOMPARE(audio[1].value.toString(), QString("sv"));
    QCOMPARE(audio.last().value.toString(), QString("tr"));
    // An unknown region code is shown as itself, also in the row.
    QCOMPARE(settings::regionLabel("BR", *t), QString("BR"));
    QCOMPARE(settings::regionLabel("auto", *t), QString("Automatic (device region)"));
    SettingsInputs in;
    in.contentRegion = "BR";
    // Index 1 is the "choose-region" row, behind the information row.
    QCOMPARE(settings::categories(in, *t)[Region].rows[1].value, QString("BR"));
    QCOMPARE(settings::regionChoiceOptions(*t).size(), 10);
    // Values outside the known ones read "Normal".
    QCOMPARE(settings::subtitleSizeLabel("huge", *t), QString("Normal"));
    // An empty value is treated like an unknown one, so a setting that was never stored still gets
    // a readable label.
    QCOMPARE(settings::bufferLabel("", *t), QString("Normal"));
    QCOMPARE(settings::bufferLabel("long", *t), QString("Long (weak network)"));
    QCOMPARE(settings::themeLabel("system", *t), QString("Automatic"));
    // The refresh choice lists the seven intervals in order, "never" with its own icon.
    const auto intervals = settings::refreshIntervalOptions(*t);
    QCOMPARE(intervals.size(), 7);
    // Index 3 ties the stored text "12h" to its label, so a reordered list shows up here even if
    // its length stays the same.
    QCOMPARE(intervals[3].value.toString(), QString("12h"));
    QCOMPARE(intervals[3].label, QString("Every 12 hours"));
    QCOMPARE(intervals[6].icon, QString("sync_disabled"));
    QCOMPARE(settings::languageOptions().size(), 13);
    QCOMPARE(settings::versionWithoutBuild("1.0.11+927"), QString("1.0.11"));
    // Without a plus sign there is nothing to cut off, and the text comes back whole.
    QCOMPARE(settings::versionWithoutBuild("2.0"), QString("2.0"));
}

// A candidate counts when it is inside the pane, ends no more than 1 px past the left edge of the
// current rectangle, and shares some height with it. The flag in each candidate says whether it is
// in the pane.
void TestSettingsTables::leftNeighbour_data()
{
    QTest::addColumn<QRectF>("current");
    QTest::addColumn<QList<SettingsFocusCandidate>>("others");
    QTest::addColumn<bool>("exists");
    // A row from x 0 to 600 at y 100..160 with two trailing buttons at its end.
    const QRectF row(0, 100, 600, 60);
    // Covers x 500 to 540; the second button begins at 548 and ends at 588. Both lie within the
    // row's 0 to 600 and its height of 100 to 160.
    const QRectF refresh(500, 110, 40, 40);
    const QRectF remove(548, 110, 40, 40);
    QTest::newRow("second button: the first lies left of it")
        << remove << QList<SettingsFocusCandidate>{{row, true}, {refresh, true}} << true;
    // The row begins left of the button but ends at 600, far beyond 500. Comparing left edges
    // alone would take this enclosing row for a neighbour.
    QTest::newRow("first button: only the enclosing row")
        << refresh << QList<SettingsFocusCandidate>{{row, true}, {remove, true}} << false;
    // Both buttons end far right of the row's left edge at 0, so from the row itself there is
    // nothing to the left.
    QTest::newRow("the row itself") << row << QList<SettingsFocusCandidate>{{refresh, true}, {remove, true}} << false;
    // Ends at 300 and overlaps in height, so it would count by its place alone; only the flag
    // rules it out.
    QTest::newRow("a node left of it outside the pane")
        << refresh << QList<SettingsFocusCandidate>{{QRectF(0, 110, 300, 40), false}} << false;
    // 500 + 49 = 549, just 1 px past the left edge at 548 and still accepted.
    QTest::newRow("overlapping by 1 px counts")
        << remove << QList<SettingsFocusCandidate>{{QRectF(500, 110, 49, 40), true}} << true;
    // 500 + 50 = 550 is 2 px past 548, the first whole pixel beyond the tolerance.
    QTest::newRow("overlapping by 2 px does not")
        << remove << QList<SettingsFocusCandidate>{{QRectF(500, 110, 50, 40), true}} << false;
    // 40 + 70 = 110 is exactly the top of the current button. Edges that only touch share no
    // height.
    QTest::newRow("left but on the row above")
        << remove << QList<SettingsFocusCandidate>{{QRectF(500, 40, 40, 70), true}} << false;
    QTest::newRow("left, only touching its lower edge")
        << remove << QList<SettingsFocusCandidate>{{QRectF(500, 150, 40, 40), true}} << false;
    // Starts at 140 while the button ends at 150, so the 10 px in common are enough; the rows need
    // not line up.
    QTest::newRow("left, overlapping its lower part")
        << remove << QList<SettingsFocusCandidate>{{QRectF(500, 140, 40, 40), true}} << true;
}

void TestSettingsTables::leftNeighbour()
{
    QFETCH(QRectF, current);
    QFETCH(QList<SettingsFocusCandidate>, others);
    QFETCH(bool, exists);
    QCOMPARE(settingsLeftNeighbourExists(current, others), exists);
}

// Unlike a guiless main, this one creates a GUI application when the Qt Gui module is part of the
// build.
QTEST_MAIN(TestSettingsTables)
#include "tst_settings_tables.moc"
