// The live page's arithmetic: layout, list scrolling, the cell keys, the guide window, overlap
// removal, blocks, panning, the information panel's programme and the freshness rule.
#include "features/live/channel_info.h"
#include "features/live/live_layout.h"
#include "features/live/mini_guide.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using namespace nuvaro;
using namespace nuvaro::live;

namespace {

// Builds a UTC instant in milliseconds since the epoch, on 10 March 2024 unless `day` says
// otherwise. Windows that cross midnight pass 11, so utc(4, 30, 0, 11) is 8 hours after utc(20,
// 30).
qint64 utc(int h, int m, int s = 0, int day = 10)
{
    return QDateTime(QDate(2024, 3, day), QTime(h, m, s), Qt::UTC).toMSecsSinceEpoch();
}

// Every programme gets the same channel, so tests tell programmes apart by title and times alone.
EpgProgramme prog(qint64 start, qint64 stop, const QString& title = QStringLiteral("P"))
{
    EpgProgramme p;
    p.channel = QStringLiteral("g");
    p.title = title;
    p.start = start;
    p.stop = stop;
    return p;
}

// Flattens a list into one string such as "10:00-11:00 A, 11:00-11:30 B", so one comparison checks
// order, cuts and titles together. Times are printed in UTC without the date, so two programmes a
// day apart would look the same.
QString spans(const QList<EpgProgramme>& list)
{
    QStringList out;
    for (const EpgProgramme& p : list)
        out << QDateTime::fromMSecsSinceEpoch(p.start, Qt::UTC).toString(QStringLiteral("HH:mm")) + QLatin1Char('-') +
                   QDateTime::fromMSecsSinceEpoch(p.stop, Qt::UTC).toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + p.title;
    return out.join(QStringLiteral(", "));
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data runs first and fills the table
// for the slot of the same name, which is then called once per row. The column names are the link
// between the two: QFETCH and QTEST look them up as strings at run time, so a renamed column must
// change in both places.
class TestLiveGuideRules : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void keepRowInView_data();
    void keepRowInView();
    void listReset_data();
    void listReset();
    void pointerRule_data();
    void pointerRule();
    void holdingSelectTogglesOnceAndSelectsNothing();
    void cellKeys_data();
    void cellKeys();

    void windowStart_data();
    void windowStart();
    void labelsFollowTheZone();
    void segments_data();
    void segments();
    void overlaps_data();
    void overlaps();
    void panLimits();
    void dragClamps();
    void probe_data();
    void probe();
    void blocksAreCulledAndKeepTheirLabel();
    void nowLine();
    void freshness_data();
    void freshness();

    void infoPanel_data();
    void infoPanel();
};

void TestLiveGuideRules::layout_data()
{
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("windowW");
    QTest::addColumn<double>("windowH");
    QTest::addColumn<double>("column");
    QTest::addColumn<double>("viewport");
    QTest::addColumn<double>("preview");
    QTest::addColumn<double>("topArea");
    QTest::addColumn<double>("topMargin");
    // The page slot inside a minimum-size window and a full-HD one.
    QTest::newRow("960x560") << 700.0 << 500.0 << 960.0 << 560.0 << 190.0 << 498.0 << 210.0 << 12 + 118.125 << 12.0;
    // The column would be 0.27 × 1600 = 432 but is held at 300; in the first row 0.27 × 700 = 189
    // is raised to 190. In each row the viewport is what remains after the column and 12 more
    // pixels, here 1600 - 300 - 12 = 1288.
    QTest::newRow("1920x1080") << 1600.0 << 1000.0 << 1920.0 << 1080.0 << 300.0 << 1288.0 << 280.0 << 12 + 157.5 << 12.0;
    QTest::newRow("column 0.27 W") << 1000.0 << 700.0 << 1280.0 << 720.0 << 270.0 << 718.0 << 280.0 << 12 + 157.5 << 12.0;
    // A short side of 470 in landscape: the full column with the small-screen sizes.
    QTest::newRow("470 landscape") << 800.0 << 450.0 << 900.0 << 470.0 << 216.0 << 572.0 << 180.0 << 4 + 101.25 << 0.0;
}

void TestLiveGuideRules::layout()
{
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(double, windowW);
    QFETCH(double, windowH);
    // Takes the page slot and the window size separately: the widths scale with the slot, while
    // the last row's smaller sizes go with the window's short side of 470.
    const LiveLayout l = liveLayout(w, h, windowW, windowH);
    QCOMPARE(l.compact, false);
    QTEST(l.columnWidth, "column");
    QTEST(l.viewportWidth, "viewport");
    QTEST(l.previewWidth, "preview");
    // The preview is 16:9, so a width of 210 gives 118.125. The expected top areas are this height
    // plus 12, or plus 4 on the small screen.
    QCOMPARE(l.previewHeight, l.previewWidth * 9 / 16);
    QTEST(l.topAreaHeight, "topArea");
    QTEST(l.topMargin, "topMargin");
    // The timeline takes all the height left over. For the 500 high slot that is 500 - 12 -
    // 130.125 = 357.875.
    QCOMPARE(l.timelineHeight, h - l.topMargin - l.topAreaHeight);
}

void TestLiveGuideRules::keepRowInView_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("extent");
    QTest::addColumn<double>("target");
    for (int row : {0, 1, 2})
        QTest::addRow("row %d", row) << row << 5000.0 << 0.0;
    QTest::newRow("row 3") << 3 << 5000.0 << 0.0;
    // Rows 0 to 3 leave the list at the top; from row 4 on, each row scrolls 46 further. Row 4
    // gives (4 - 3) × 46 = 46 and row 10 gives (10 - 3) × 46 = 322.
    QTest::newRow("row 4") << 4 << 5000.0 << 46.0;
    QTest::newRow("row 10") << 10 << 5000.0 << 322.0;
    // With 12 rows in a height of 400 the list cannot scroll as far as 322, so the target stops at
    // the list's own maximum extent.
    QTest::newRow("row 10, short list") << 10 << listMaxExtent(12, 400) << listMaxExtent(12, 400);
    QTest::newRow("list fits") << 10 << listMaxExtent(5, 400) << 0.0;
}

void TestLiveGuideRules::keepRowInView()
{
    QFETCH(int, index);
    QFETCH(double, extent);
    QTEST(rowScrollTarget(index, extent), "target");
}

void TestLiveGuideRules::listReset_data()
{
    QTest::addColumn<QStringList>("oldIds");
    QTest::addColumn<QStringList>("newIds");
    QTest::addColumn<bool>("resets");
    const QStringList abc{"a", "b", "c"};
    // Only the length and the first id count: two of the three ids differ here and the list still
    // keeps its position.
    QTest::newRow("same length and first id") << abc << QStringList{"a", "x", "y"} << false;
    QTest::newRow("other first id") << abc << QStringList{"b", "a", "c"} << true;
    // The first id is unchanged, so the new length alone causes the reset.
    QTest::newRow("extended by the shell") << abc << QStringList{"a", "b", "c", "d"} << true;
    QTest::newRow("from empty") << QStringList() << abc << true;
    QTest::newRow("to empty") << abc << QStringList() << true;
}

void TestLiveGuideRules::listReset()
{
    QFETCH(QStringList, oldIds);
    QFETCH(QStringList, newIds);
    QTEST(listResets(oldIds, newIds), "resets");
}

void TestLiveGuideRules::pointerRule_data()
{
    QTest::addColumn<bool>("entryFocused");
    QTest::addColumn<qint64>("sinceClick");
    QTest::addColumn<bool>("enters");
    // The casts matter: Qt Test checks that each value has exactly the column's type, and a plain
    // 1000 would be an int, which does not match qint64.
    QTest::newRow("click 1 s ago") << true << qint64(1000) << false;
    QTest::newRow("click 2999 ms ago") << true << qint64(2999) << false;
    // The bound is inclusive: at 2999 ms a click still holds focus back, at exactly 3000 ms it no
    // longer does.
    QTest::newRow("click 3 s ago") << true << qint64(3000) << true;
    // Ten seconds is long enough, so the false result comes from the entry node not having focus.
    // Both conditions must hold.
    QTest::newRow("focus went past the entry node") << false << qint64(10'000) << false;
}

void TestLiveGuideRules::pointerRule()
{
    QFETCH(bool, entryFocused);
    QFETCH(qint64, sinceClick);
    const qint64 now = 1'700'000'000'000;
    QTEST(entersGuide(entryFocused, now - sinceClick, now), "enters");
    // No pointer use yet (the epoch) always lets focus move on.
    QCOMPARE(entersGuide(true, 0, now), true);
}

void TestLiveGuideRules::holdingSelectTogglesOnceAndSelectsNothing()
{
    // One state object runs through the whole test, since what a repeat or release means depends
    // on the keys before it. The order of the calls is therefore part of the test.
    CellKeyState s;
    QList<CellAction> actions;
    actions << cellKey(s, CellKey::select, KeyPhase::down, 0).action;
    for (int i = 0; i < 5; ++i)
        actions << cellKey(s, CellKey::select, KeyPhase::repeat, 0).action;
    actions << cellKey(s, CellKey::select, KeyPhase::up, 0).action;
    // The list holds seven actions: the press at index 0, five repeats at 1 to 5 and the release
    // at 6. The first repeat toggles the favourite, the other four must not toggle it back, and
    // the release must not select after a hold.
    QCOMPARE(actions.count(CellAction::toggleFavorite), 1);
    QCOMPARE(actions.at(1), CellAction::toggleFavorite);
    QCOMPARE(actions.count(CellAction::select), 0);

    // The next short press selects on release, not on press.
    QCOMPARE(cellKey(s, CellKey::select, KeyPhase::down, 0).action, CellAction::none);
    // Also shows that the earlier hold left nothing behind in the state: the release after a fresh
    // press selects again.
    QCOMPARE(cellKey(s, CellKey::select, KeyPhase::up, 0).action, CellAction::select);
    // A release without its press (focus arrived with the key held) selects nothing.
    QCOMPARE(cellKey(s, CellKey::select, KeyPhase::up, 0).action, CellAction::none);
}

void TestLiveGuideRules::cellKeys_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("phase");
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<bool>("rightToLeft");
    // The enums travel through the table as int; cellKeys() casts the phase back and compares the
    // action as an int.
    const int down = int(KeyPhase::down), repeat = int(KeyPhase::repeat), up = int(KeyPhase::up);
    QTest::newRow("menu key") << int(Qt::Key_Menu) << down << 0.0 << int(CellAction::toggleFavorite) << true << false;
    // Menu acts on the press, so its release is reported as not handled and does nothing.
    QTest::newRow("menu key up") << int(Qt::Key_Menu) << up << 0.0 << int(CellAction::none) << false << false;
    QTest::newRow("right") << int(Qt::Key_Right) << down << 0.0 << int(CellAction::panForward) << true << false;
    // Unlike select, a held arrow acts again on each repeat, so holding Right keeps panning.
    QTest::newRow("right repeat") << int(Qt::Key_Right) << repeat << 150.0 << int(CellAction::panForward) << true << false;
    // The offset decides what Left means: at 0 there is nothing earlier to pan to and focus goes
    // back out of the content, while at 150 the same key pans back.
    QTest::newRow("left at 0") << int(Qt::Key_Left) << down << 0.0 << int(CellAction::returnFromContent) << true << false;
    QTest::newRow("left after a pan") << int(Qt::Key_Left) << down << 150.0 << int(CellAction::panBack) << true << false;
    QTest::newRow("left up") << int(Qt::Key_Left) << up << 150.0 << int(CellAction::none) << false << false;
    // Not handled, so the caller can let the key move focus to another row.
    QTest::newRow("down is traversal") << int(Qt::Key_Down) << down << 0.0 << int(CellAction::none) << false << false;
    // Handled although the action is none: the press is taken now, and the choice between select
    // and favourite waits for the release or a repeat.
    QTest::newRow("enter is select") << int(Qt::Key_Enter) << down << 0.0 << int(CellAction::none) << true << false;
    QTest::newRow("return is select") << int(Qt::Key_Return) << down << 0.0 << int(CellAction::none) << true << false;
    // Right to left: Right points back to the menu, Left on to later times.
    QTest::newRow("rtl right at 0") << int(Qt::Key_Right) << down << 0.0 << int(CellAction::returnFromContent) << true << true;
    QTest::newRow("rtl right after a pan") << int(Qt::Key_Right) << down << 150.0 << int(CellAction::panBack) << true << true;
    QTest::newRow("rtl left") << int(Qt::Key_Left) << down << 0.0 << int(CellAction::panForward) << true << true;
}

void TestLiveGuideRules::cellKeys()
{
    QFETCH(int, qtKey);
    QFETCH(int, phase);
    QFETCH(double, offset);
    QFETCH(bool, rightToLeft);
    CellKeyState s;
    // The text direction is settled in cellKeyOf(), before the state is involved, so cellKey()
    // sees a logical key. Each row starts from a fresh state and sends one event.
    const CellKeyResult r = cellKey(s, cellKeyOf(qtKey, rightToLeft), KeyPhase(phase), offset);
    QTEST(int(r.action), "action");
    QTEST(r.handled, "handled");
}

void TestLiveGuideRules::windowStart_data()
{
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("start");
    QTest::newRow("20:47") << utc(20, 47, 31) << utc(20, 30);
    // One second before the half hour still belongs to the earlier slot; the next row shows that
    // 20:30 itself starts a new one.
    QTest::newRow("20:29:59") << utc(20, 29, 59) << utc(20, 0);
    QTest::newRow("20:30 exactly") << utc(20, 30) << utc(20, 30);
    QTest::newRow("00:05") << utc(0, 5) << utc(0, 0);
}

void TestLiveGuideRules::windowStart()
{
    QFETCH(qint64, now);
    QFETCH(qint64, start);
    QCOMPARE(floorHalfHour(now), start);
    // The query runs from one hour before the window start to eight hours after it: 20:30 gives
    // 19:30 to 04:30 the next day. This check does not use the row's values.
    const WindowQuery q = windowQuery(floorHalfHour(utc(20, 47)));
    QCOMPARE(q.from, utc(19, 30));
    QCOMPARE(q.to, utc(4, 30, 0, 11));
}

void TestLiveGuideRules::labelsFollowTheZone()
{
    const qint64 start = floorHalfHour(utc(20, 47));
    const QTimeZone utcZone(0);
    // A fixed offset of 5 h 45 min. The window start is floored in UTC, so in this zone the labels
    // fall on quarter hours instead of :00 and :30.
    const QTimeZone kathmandu(5 * 3600 + 45 * 60);
    QStringList utcLabels, localLabels;
    // Sixteen half hours make up the eight-hour window. The last label is the start of the last
    // slot, 20:30 + 15 × 30 min = 04:00, not the window's end.
    for (int i = 0; i < 16; ++i) {
        utcLabels << hm(start + i * 30 * kMinuteMs, utcZone);
        localLabels << hm(start + i * 30 * kMinuteMs, kathmandu);
    }
    QCOMPARE(utcLabels.first(), QStringLiteral("20:30"));
    QCOMPARE(utcLabels.last(), QStringLiteral("04:00"));
    // 20:30 UTC plus 5:45 is 02:15 on the next day.
    QCOMPARE(localLabels.first(), QStringLiteral("02:15"));
    for (const QString& label : localLabels)
        QVERIFY2(label.endsWith(QLatin1String(":15")) || label.endsWith(QLatin1String(":45")), qPrintable(label));
}

void TestLiveGuideRules::segments_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<double>("left");  // -1: not drawn
    QTest::addColumn<double>("right");
    // The scale is 5 pixels a minute from the 20:30 start. The half hour before the window is cut
    // off, so left is 0, and the remaining 30 minutes end at 150.
    QTest::newRow("20:00-21:00") << utc(20, 0) << utc(21, 0) << 0.0 << 150.0;
    QTest::newRow("ended at the window start") << utc(20, 0) << utc(20, 30) << -1.0 << -1.0;
    // 40 seconds come to 3.33 pixels and are dropped; the next row's 48 seconds come to exactly 4
    // and are kept.
    QTest::newRow("40 s wide") << utc(20, 30) << utc(20, 30, 40) << -1.0 << -1.0;
    QTest::newRow("48 s is 4 px") << utc(20, 30) << utc(20, 30, 48) << 0.0 << 4.0;
    // 20:30:59.999 counts as 59 whole seconds: 59 ÷ 60 × 5 pixels.
    QTest::newRow("seconds rounded towards zero") << utc(20, 31) - 1 << utc(21, 0) << 59.0 / 12.0 << 150.0;
    // 04:00 is 450 minutes in, so left is 2250. The programme runs on to 06:00, but right is cut
    // at the window's end, 480 × 5 = 2400.
    QTest::newRow("past the window end") << utc(4, 0, 0, 11) << utc(6, 0, 0, 11) << 2250.0 << 2400.0;
    QTest::newRow("starts at the window end") << utc(4, 30, 0, 11) << utc(5, 0, 0, 11) << -1.0 << -1.0;
}

void TestLiveGuideRules::segments()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(double, left);
    QFETCH(double, right);
    const qint64 start = utc(20, 30);
    const QList<Segment> segs = segmentsFor(start, {prog(from, to)});
    // A negative left marks a row whose programme yields no segment, so there are no edges to
    // compare.
    if (left < 0) {
        QVERIFY(segs.isEmpty());
        return;
    }
    QCOMPARE(segs.size(), 1);
    QCOMPARE(segs[0].left, left);
    QCOMPARE(segs[0].right, right);
}

void TestLiveGuideRules::overlaps_data()
{
    QTest::addColumn<QList<EpgProgramme>>("input");
    QTest::addColumn<QString>("result");
    // A is cut where B starts and does not resume at 11:30, so the guide shows a gap there rather
    // than a second piece of A.
    QTest::newRow("short one inside a long one")
        << QList<EpgProgramme>{prog(utc(10, 0), utc(12, 0), "A"), prog(utc(11, 0), utc(11, 30), "B")} << "10:00-11:00 A, 11:00-11:30 B";
    QTest::newRow("later one overlaps the end")
        << QList<EpgProgramme>{prog(utc(10, 0), utc(11, 0), "A"), prog(utc(10, 30), utc(12, 0), "B")} << "10:00-10:30 A, 10:30-12:00 B";
    QTest::newRow("unsorted input")
        << QList<EpgProgramme>{prog(utc(11, 0), utc(12, 0), "B"), prog(utc(10, 0), utc(11, 0), "A")} << "10:00-11:00 A, 11:00-12:00 B";
    // The survivor ends at 10:30. It is both the shorter one and the later one in the input, so
    // this row does not settle which of the two decides.
    QTest::newRow("same start keeps one")
        << QList<EpgProgramme>{prog(utc(10, 0), utc(11, 0), "A"), prog(utc(10, 0), utc(10, 30), "A")} << "10:00-10:30 A";
    // A stop equal to the next start is no overlap, so neither programme is cut.
    QTest::newRow("touching ends stay") << QList<EpgProgramme>{prog(utc(9, 0), utc(10, 0), "A"), prog(utc(10, 0), utc(11, 0), "B")}
                                        << "09:00-10:00 A, 10:00-11:00 B";
}

void TestLiveGuideRules::overlaps()
{
    QFETCH(QList<EpgProgramme>, input);
    QTEST(spans(withoutOverlaps(input)), "result");
}

void TestLiveGuideRules::panLimits()
{
    // Pans forward more often than there is room for and counts the calls that moved. With 1800
    // pixels to cover in steps of 150, 12 calls move and the other 8 return the offset unchanged.
    double offset = 0;
    int moves = 0;
    for (int i = 0; i < 20; ++i) {
        const double next = panTarget(offset, +1, 600);
        if (next != offset)
            ++moves;
        offset = next;
    }
    QCOMPARE(maxOffset(600), 1800.0);
    QCOMPARE(offset, 1800.0);
    QCOMPARE(moves, 12);
    // A viewport as wide as the 2400 pixel timeline, or wider, has nowhere to pan. The limit stays
    // at 0 and must not turn into -600 for a width of 3000.
    QCOMPARE(panTarget(0, +1, 2400), 0.0);
    QCOMPARE(panTarget(0, +1, 3000), 0.0);
    QCOMPARE(panTarget(0, -1, 600), 0.0);
    // A viewport that is not a multiple of the step stops at the exact end.
    QCOMPARE(panTarget(1650, +1, 700), 1700.0);
}

void TestLiveGuideRules::dragClamps()
{
    // The content follows the pointer, so a drag to the right lowers the offset: 100 - 30 = 70.
    // The next two would reach -200 and 2000 and are held to 0 and 1800.
    QCOMPARE(dragOffset(100, 30, 600), 70.0);
    QCOMPARE(dragOffset(100, 300, 600), 0.0);
    QCOMPARE(dragOffset(1700, -300, 600), 1800.0);
}

void TestLiveGuideRules::probe_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<QString>("title");
    QTest::newRow("offset 0: now") << 0.0 << "now";
    QTest::newRow("offset 1: still now") << 1.0 << "now";
    // The panel looks 20 minutes past the left edge: 150 pixels are 30 minutes, plus 20 makes 50.
    // That is 21:20, both the stop of "now" and the start of "at 50", so a programme includes its
    // start but not its stop.
    QTest::newRow("one pan: 50 min after the start") << 150.0 << "at 50";
    QTest::newRow("halves away from zero") << 152.5 << "at 51";  // 30.5 → 31 minutes, + 20
    // 1800 pixels are 360 minutes, plus 20 makes 02:50, long after the last programme stops at
    // 21:30.
    QTest::newRow("past the last: none") << 1800.0 << "";
}

void TestLiveGuideRules::probe()
{
    QFETCH(double, offset);
    const qint64 start = utc(20, 30);
    const qint64 now = utc(20, 47);
    // 50 minutes after the 20:30 start is 21:20.
    const QList<EpgProgramme> list{prog(utc(20, 0), utc(21, 20), "now"), prog(utc(21, 20), utc(21, 21), "at 50"),
                                   prog(utc(21, 21), utc(21, 30), "at 51")};
    const std::optional<EpgProgramme> got = programmeAt(list, probeTime(start, offset, now));
    QTEST(got ? got->title : QString(), "title");
    // Before the first programme the panel shows the next one.
    QCOMPARE(programmeAt({prog(utc(22, 0), utc(23, 0), "later")}, now)->title, QStringLiteral("later"));
}

void TestLiveGuideRules::blocksAreCulledAndKeepTheirLabel()
{
    // The programme times are placeholders; the pixel edges in each segment are what the expected
    // positions come from.
    const QList<Segment> segs{{prog(0, 1), 0, 600}, {prog(1, 2), 600, 700}, {prog(2, 3), 1300, 1400}};
    // Shown offset 300, viewport 600: the first block began left of the edge.
    const QList<PlacedBlock> blocks = placeBlocks(segs, 300, 600);
    // The third segment starts at 1300 - 300 = 1000, far beyond the right edge at 600, and is left
    // out.
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(blocks[0].x, -300.0);
    // A block is drawn 2 pixels narrower than its segment, which leaves a gap before the next one.
    QCOMPARE(blocks[0].width, 598.0);
    // The shift cancels the negative x, so the label of a block that began off screen sits at the
    // viewport's left edge.
    QCOMPARE(blocks[0].labelShift, 300.0);
    // `segment` is the index into the input list, so a caller can get back to the programme after
    // culling.
    QCOMPARE(blocks[1].segment, 1);
    QCOMPARE(blocks[1].labelShift, 0.0);
    // The label stops moving when 90 px of the block remain.
    QCOMPARE(placeBlocks(segs, 560, 600)[0].labelShift, 510.0);
    // A block 40 px outside is still built, one 41 px outside is not.
    QCOMPARE(placeBlocks({{prog(0, 1), 940, 1000}}, 300, 600).size(), 1);
    // At offset 300 this block starts at 641, one pixel beyond 600 + 40.
    QCOMPARE(placeBlocks({{prog(0, 1), 941, 1000}}, 300, 600).size(), 0);
    // No segments: one placeholder across the timeline.
    const QList<PlacedBlock> none = placeBlocks({}, 0, 600);
    QCOMPARE(none.size(), 1);
    // -1 means there is no segment behind the block, so it must not be used as an index.
    QCOMPARE(none[0].segment, -1);
    QCOMPARE(none[0].width, 2398.0);
}

void TestLiveGuideRules::nowLine()
{
    const qint64 start = utc(20, 30);
    // 17 minutes after the start are 85 pixels, and the column's 250 are added because x is
    // measured from the page's edge.
    QCOMPARE(nowLineX(start, utc(20, 47), 250, 0, 600).value(), 250 + 85.0);
    // 85 - 150 is negative, so the line would fall over the channel column and no position is
    // returned.
    QVERIFY(!nowLineX(start, utc(20, 47), 250, 150, 600));  // panned past now
    // 05:00 is 510 minutes in, or 2550 pixels. Less the offset of 1800 that is 750, beyond the 600
    // wide viewport.
    QVERIFY(!nowLineX(start, utc(5, 0, 0, 11), 250, 1800, 600));  // a page left open past its window
}

void TestLiveGuideRules::freshness_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<qint64>("importAgo");  // -1: none
    QTest::addColumn<qint64>("stopIn");     // minutes from now; min: none
    QTest::addColumn<bool>("update");
    // The smallest qint64 stands for no stop time, which leaves negative minutes free to mean a
    // guide that has already ended.
    const qint64 none = std::numeric_limits<qint64>::min();
    QTest::newRow("nothing imported") << false << qint64(-1) << none << true;
    QTest::newRow("2 h ago, guide until tomorrow") << false << qint64(120) << qint64(24 * 60) << false;
    QTest::newRow("2 h ago, guide ends in 1 h") << false << qint64(120) << qint64(60) << true;
    // The guide runs out just as soon as in the row above, but an import 20 minutes old is too
    // recent to repeat. At 31 minutes, with no programmes at all, an update is due again.
    QTest::newRow("20 min ago, guide ends in 1 h") << false << qint64(20) << qint64(60) << false;
    QTest::newRow("13 h ago, long guide") << false << qint64(13 * 60) << qint64(3 * 24 * 60) << true;
    // The age limit is exclusive: exactly 12 hours is still fresh.
    QTest::newRow("12 h ago exactly") << false << qint64(12 * 60) << qint64(3 * 24 * 60) << false;
    QTest::newRow("imported, no programmes") << false << qint64(31) << none << true;
    QTest::newRow("forced") << true << qint64(1) << qint64(3 * 24 * 60) << true;
}

void TestLiveGuideRules::freshness()
{
    QFETCH(bool, force);
    QFETCH(qint64, importAgo);
    QFETCH(qint64, stopIn);
    const qint64 now = utc(12, 0);
    const std::optional<qint64> t = importAgo < 0 ? std::nullopt : std::optional<qint64>(now - importAgo * kMinuteMs);
    // The marker is tested before the multiplication, which would overflow on the smallest qint64.
    const std::optional<qint64> s =
        stopIn == std::numeric_limits<qint64>::min() ? std::nullopt : std::optional<qint64>(now + stopIn * kMinuteMs);
    QTEST(guideNeedsUpdate(force, t, s, now), "update");
}

void TestLiveGuideRules::infoPanel_data()
{
    QTest::addColumn<bool>("withGuide");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("stop");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("timeLine");
    QTest::addColumn<bool>("onNow");
    QTest::addColumn<double>("progress");
    QTest::addColumn<qint64>("minutesLeft");
    // Must stay equal to the time infoPanel() passes to channelInfo(), as the expected progress
    // and minutes are worked out from it.
    const qint64 now = utc(20, 47);
    QTest::newRow("starts now") << true << now << utc(21, 47) << "News" << true << true << 0.0 << qint64(60);
    // The stop is exclusive: a programme ending at this moment keeps its time line but is no
    // longer on, and its progress is 0 rather than 1.
    QTest::newRow("ends now") << true << utc(20, 0) << now << "News" << true << false << 0.0 << qint64(0);
    QTest::newRow("half way") << true << utc(20, 17) << utc(21, 17) << "News" << true << true << 0.5 << qint64(30);
    // 1 min 59 s remain and count as 1 minute, while the progress keeps the seconds: 2820 of 2939.
    QTest::newRow("minutes rounded down") << true << utc(20, 0) << utc(20, 48, 59) << "News" << true << true
                                          << double(47 * 60) / double(48 * 60 + 59) << qint64(1);
    // Start and stop are equal, so a progress worked out from the length would divide by zero. The
    // expected result is not on, with progress 0.
    QTest::newRow("zero length") << true << utc(20, 47) << utc(20, 47) << "News" << true << false << 0.0 << qint64(0);
    // Without a programme the title falls back to the channel's name. The two zeros fill the
    // columns and are not used.
    QTest::newRow("no guide id") << false << qint64(0) << qint64(0) << "Channel One" << false << false << 0.0 << qint64(0);
}

void TestLiveGuideRules::infoPanel()
{
    QFETCH(bool, withGuide);
    QFETCH(qint64, start);
    QFETCH(qint64, stop);
    LibraryChannel c;
    c.id = QStringLiteral("c1");
    c.name = QStringLiteral("Channel One");
    c.group = QStringLiteral("News group");
    std::optional<EpgProgramme> p;
    if (withGuide) {
        p = prog(start, stop, QStringLiteral("News"));
        // Markup in the description must come through unchanged as text, which the check further
        // down compares literally.
        p->desc = QStringLiteral("<b>text</b>");
    }
    const ChannelInfo info = channelInfo(c, p, utc(20, 47), QTimeZone(0));
    QCOMPARE(info.empty, false);
    QTEST(info.title, "title");
    QTEST(info.hasProgramme, "timeLine");
    QTEST(info.onNow, "onNow");
    QTEST(info.progress, "progress");
    QTEST(info.minutesLeft, "minutesLeft");
    QCOMPARE(info.group, QStringLiteral("News group"));
    if (withGuide) {
        QCOMPARE(info.timeSpan, hm(start, QTimeZone(0)) + QStringLiteral(" – ") + hm(stop, QTimeZone(0)));
        QCOMPARE(info.description, QStringLiteral("<b>text</b>"));
        // The key joins the channel id and the programme's start, so it changes when either the
        // channel or the programme does.
        QCOMPARE(info.descriptionKey, QStringLiteral("c1|") + QString::number(start));
    }
    QVERIFY(channelInfo(std::nullopt, std::nullopt, 0).empty);
}

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestLiveGuideRules)
#include "tst_live_guide_rules.moc"
