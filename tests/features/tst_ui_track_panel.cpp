// The track panel on a real Qt Quick scene: its width and place, which row is checked and
// focused, keys and choosing, the make-default row, dismissal and the slide.

#include "tst_ui_kit_scene.h"

#include "features/player/track_panel.h"
#include "features/ui/motion.h"
#include "features/ui/navigator.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace nuvaro;
using nuvaro::test::Scene;

namespace {

// The item named home is what open() looks up and hands to showTrackPanel, so its objectName has
// to stay in step with that call. The Navigator fills the scene, which lets the panel be measured
// against the full window size.
const QByteArray navigatorScene = R"(
Navigator {
    objectName: "nav"
    anchors.fill: parent
    home: Component { Item { objectName: "home" } }
}
)";

using Answer = std::optional<std::optional<QString>>;

// Turns the awaited result into something a test can poll. The outer optional of Answer stays
// empty until the task ends. The inner one is empty when the panel closed without a choice. The
// result is written through out, so its target must still exist when the task finishes.
QCoro::Task<> collect(QCoro::Task<std::optional<QString>> task, Answer* out)
{
    // The task is a by-value parameter, so it lives in the coroutine frame while this line is
    // suspended.
    std::optional<QString> value = co_await std::move(task);
    *out = value;
}

// The value "b" alone gets a sublabel, so one list covers a row with the second line and a row
// without it.
QList<TrackChoice<QString>> rowsOf(const QStringList& values)
{
    QList<TrackChoice<QString>> rows;
    for (const QString& v : values)
        rows.append({v, QStringLiteral("Label ") + v, v == u"b" ? std::optional<QString>(QStringLiteral("SDH"))
                                                                 : std::nullopt});
    return rows;
}

// Keeps one scene for several openings in a row. Members are destroyed in reverse order, so
// running goes before the answer and the scene that its task refers to.
struct Panel {
    Scene scene;
    Answer answer;
    std::optional<QCoro::Task<>> running;

    explicit Panel(QSize size = QSize(1280, 720)) : scene(size) {}

    // Returns true once the card exists, so a test can look up rows directly afterwards. It
    // returns false when the scene fails to load or show, or the card does not appear in time.
    bool open(const QStringList& values, std::optional<QString> current, BoolNotifier* makeDefault = nullptr,
              std::optional<QString> label = std::nullopt)
    {
        // Only the first call loads the scene. Later calls find a root and open the panel again in
        // the same window.
        if (!scene.root() && (!scene.load(navigatorScene) || !scene.show()))
            return false;
        // Cleared before the new task starts, otherwise waitAnswer() would return at once with the
        // choice of the previous opening.
        answer.reset();
        running.emplace(collect(showTrackPanel<QString>(scene.item(QStringLiteral("home")), rowsOf(values),
                                                        QStringLiteral("Choose a track to switch to"), current,
                                                        QStringLiteral("Subtitles"), makeDefault, label),
                                &answer));
        // Creating the card may take turns of the event loop, which qWaitFor keeps running while
        // it polls.
        return QTest::qWaitFor([&] { return scene.item(QStringLiteral("player.trackPanel.card")) != nullptr; });
    }
    QQuickItem* item(const QString& name) const { return scene.item(name); }
    // A check mark that is missing and one that is hidden both count as unchecked.
    bool checked(int row) const
    {
        QQuickItem* check = item(QStringLiteral("player.trackPanel.row%1.check").arg(row));
        return check && check->isVisible();
    }
    // Polls for at most 100 times 50 ms, about five seconds, and does not wait at all if the
    // answer is there. A dismissal also gives true, because only the outer optional is tested.
    bool waitAnswer()
    {
        for (int i = 0; i < 100 && !answer; ++i)
            QTest::qWait(50);
        return answer.has_value();
    }
};

}  // namespace

class TestUiTrackPanel : public QObject {
    Q_OBJECT

private slots:
    // Motion is one shared instance, so this holds for all tests here. With it off, geometry can
    // be compared right after opening. slidesInFromTheRight turns it on for its first half and off
    // again.
    void initTestCase() { Motion::instance()->setEnabled(false); }

    // The rows fit two fifths of the screen width held between 320 and 520: 700 gives 280 and is
    // raised to 320, 1000 gives 400 as it is, 1600 gives 640 and is cut to 520.
    void widthAndPlace_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("panelWidth");
        QTest::newRow("700") << 700 << 320;
        QTest::newRow("1000") << 1000 << 400;
        QTest::newRow("1600") << 1600 << 520;
    }
    void widthAndPlace()
    {
        QFETCH(int, screenWidth);
        QFETCH(int, panelWidth);
        Panel p(QSize(screenWidth, 720));
        QVERIFY(p.open({QStringLiteral("a"), QStringLiteral("b")}, std::nullopt));
        QQuickItem* card = p.item(QStringLiteral("player.trackPanel.card"));
        QCOMPARE(qRound(card->width()), panelWidth);
        // At the right edge, 16 pixels in, vertically centred.
        const QRectF r = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        QCOMPARE(qRound(r.right()), screenWidth - 16);
        // 360 is half of the 720 pixel screen height used for every row.
        QCOMPARE(qRound(r.top() + r.height() / 2), 360);
        QCOMPARE(p.item(QStringLiteral("player.trackPanel.title"))->property("text").toString(),
                 QStringLiteral("Subtitles"));
        QCOMPARE(p.item(QStringLiteral("player.trackPanel.row1.sublabel"))->property("text").toString(),
                 QStringLiteral("SDH"));
        // Row 0 holds "a", which has no sublabel. The item must not exist at all, rather than be
        // present with an empty text.
        QVERIFY(!p.item(QStringLiteral("player.trackPanel.row0.sublabel")));
    }

    // A checkedRow of -1 matches no index, so every row must then be unchecked while the focus
    // falls back to row 0.
    void checkedAndFocusedRow_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("checkedRow");
        QTest::addColumn<int>("focusedRow");
        QTest::newRow("no current value") << QStringList{"a", "b", "c"} << QString() << -1 << 0;
        QTest::newRow("current value in the list") << QStringList{"a", "b", "c"} << "c" << 2 << 2;
        QTest::newRow("two rows equal it: the first") << QStringList{"a", "b", "b"} << "b" << 1 << 1;
        QTest::newRow("current value missing") << QStringList{"a", "b"} << "z" << -1 << 0;
    }
    void checkedAndFocusedRow()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, current);
        QFETCH(int, checkedRow);
        QFETCH(int, focusedRow);
        Panel p;
        // The data column is a plain QString, so an empty one stands for having no current value.
        QVERIFY(p.open(values, current.isEmpty() ? std::nullopt : std::optional<QString>(current)));
        // Every row is looked at, not just the expected one. With a, b, b and current "b", row 2
        // must stay unchecked although its value is equal.
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(p.checked(i), i == checkedRow);
        QTRY_COMPARE(p.scene.focused(), QStringLiteral("player.trackPanel.row%1").arg(focusedRow));
        // The focused row is white with a black label.
        QQuickItem* label = p.item(QStringLiteral("player.trackPanel.row%1.label").arg(focusedRow));
        QCOMPARE(label->property("color").value<QColor>(), QColor(Qt::black));
    }

    void keysMoveInsideAndOkChooses()
    {
        Panel p;
        QVERIFY(p.open({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, QStringLiteral("a")));
        QTRY_COMPARE(p.scene.focused(), QStringLiteral("player.trackPanel.row0"));
        // Row 0 is the top, so Up has nowhere to go and must not move the focus out of the panel.
        p.scene.key(Qt::Key_Up);
        QCOMPARE(p.scene.focused(), QStringLiteral("player.trackPanel.row0"));
        p.scene.key(Qt::Key_Down);
        p.scene.key(Qt::Key_Down);
        QCOMPARE(p.scene.focused(), QStringLiteral("player.trackPanel.row2"));
        // From the last row, Down, Left and Right must all leave the focus where it is.
        p.scene.key(Qt::Key_Down);
        p.scene.key(Qt::Key_Left);
        p.scene.key(Qt::Key_Right);
        QCOMPARE(p.scene.focused(), QStringLiteral("player.trackPanel.row2"));
        // One step up from row 2 is row 1, so Return must deliver "b" and not the current value
        // "a".
        p.scene.key(Qt::Key_Up);
        p.scene.key(Qt::Key_Return);
        QVERIFY(p.waitAnswer());
        QCOMPARE(*p.answer, std::optional<QString>(QStringLiteral("b")));
        // open() is satisfied by any item with the card's name, so waiting here makes sure the
        // next call finds the new card.
        QTRY_VERIFY(!p.item(QStringLiteral("player.trackPanel.card")));

        // A tap on a row chooses it too.
        QVERIFY(p.open({QStringLiteral("a"), QStringLiteral("b")}, std::nullopt));
        // With no current value the focus is on row 0. Getting "b" therefore shows that the tapped
        // row decides, not the focused one.
        p.scene.click(p.scene.centreOf(p.item(QStringLiteral("player.trackPanel.row1"))));
        QVERIFY(p.waitAnswer());
        QCOMPARE(*p.answer, std::optional<QString>(QStringLiteral("b")));
    }

    void dismissedWithoutAChoice()
    {
        Panel p;
        QVERIFY(p.open({QStringLiteral("a")}, std::nullopt));
        p.scene.key(Qt::Key_Escape);
        QVERIFY(p.waitAnswer());
        // waitAnswer() has shown that the task ended; the empty inner optional says that nothing
        // was chosen.
        QCOMPARE(*p.answer, std::optional<QString>());

        // A tap outside the card.
        QVERIFY(p.open({QStringLiteral("a")}, std::nullopt));
        // The card sits at the right edge of a 1280 pixel wide scene, so this point near the top
        // left is well outside it.
        p.scene.click(QPoint(100, 100));
        QVERIFY(p.waitAnswer());
        QCOMPARE(*p.answer, std::optional<QString>());
        // A tap on the card between rows leaves it open.
        QVERIFY(p.open({QStringLiteral("a")}, std::nullopt));
        QQuickItem* title = p.item(QStringLiteral("player.trackPanel.title"));
        p.scene.click(p.scene.centreOf(title));
        // There is no event to wait for when nothing should happen, so the loop runs for 100 ms to
        // let an unwanted close show itself.
        QTest::qWait(100);
        QVERIFY(!p.answer);
        p.scene.key(Qt::Key_Escape);
        QVERIFY(p.waitAnswer());
    }

    void makeDefaultRow()
    {
        Panel p;
        // The panel gets a pointer to this notifier, so the test and the switch work on the same
        // value across both openings.
        BoolNotifier makeDefault(false);
        // Without a label there is no make-default row.
        QVERIFY(p.open({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a"), &makeDefault));
        QVERIFY(!p.item(QStringLiteral("make-default")));
        p.scene.key(Qt::Key_Escape);
        QVERIFY(p.waitAnswer());

        QVERIFY(p.open({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a"), &makeDefault,
                       QStringLiteral("Use as default: English")));
        QQuickItem* row = p.item(QStringLiteral("make-default"));
        QVERIFY(row);
        QCOMPARE(p.item(QStringLiteral("make-default.label"))->property("text").toString(),
                 QStringLiteral("Use as default: English"));
        QQuickItem* toggle = p.item(QStringLiteral("make-default.switch"));
        QCOMPARE(toggle->property("checked").toBool(), false);
        // Below the list, reached with Down; OK flips the value and the switch shows it.
        p.scene.key(Qt::Key_Down);
        // The current value puts the focus on row 0. The first Down reaches row 1, the second
        // leaves the list for the make-default row.
        p.scene.key(Qt::Key_Down);
        QCOMPARE(p.scene.focused(), QStringLiteral("make-default"));
        p.scene.key(Qt::Key_Return);
        QVERIFY(makeDefault.value());
        QCOMPARE(toggle->property("checked").toBool(), true);
        // A tap on the switch counts as one on the row.
        p.scene.click(p.scene.centreOf(toggle));
        // The value was true, so one flip gives false. If both the switch and the row handled the
        // tap, it would flip twice and end up true again.
        QVERIFY(!makeDefault.value());
        p.scene.click(p.scene.centreOf(row));
        QVERIFY(makeDefault.value());
        // Three flips so far, and none of them may close the panel or count as a choice.
        QVERIFY(!p.answer);
        // The caller reads the value after the choice.
        p.scene.key(Qt::Key_Up);
        // Up from the make-default row lands on the last list row, row 1, so Return chooses "b".
        p.scene.key(Qt::Key_Return);
        QVERIFY(p.waitAnswer());
        QCOMPARE(*p.answer, std::optional<QString>(QStringLiteral("b")));
        QVERIFY(makeDefault.value());
    }

    void longListScrollsTheSelectedRowIntoTheMiddle()
    {
        // A height of 480 is too little for 40 rows, so the list has to scroll. Row 30 is far
        // enough from both ends to be centred.
        Panel p(QSize(1280, 480));
        QStringList values;
        for (int i = 0; i < 40; ++i)
            values << QStringLiteral("v%1").arg(i);
        QVERIFY(p.open(values, QStringLiteral("v30")));
        QTRY_COMPARE(p.scene.focused(), QStringLiteral("player.trackPanel.row30"));
        QQuickItem* area = p.item(QStringLiteral("player.trackPanel.rows"));
        QQuickItem* row = p.item(QStringLiteral("player.trackPanel.row30"));
        QTRY_VERIFY(area->property("contentY").toReal() > 0);
        // Mapped into the area's own coordinates, the rectangle already includes the scroll offset
        // and can be compared with the area's height.
        const QRectF inArea = row->mapRectToItem(area, QRectF(0, 0, row->width(), row->height()));
        QVERIFY(qAbs(inArea.center().y() - area->height() / 2) < 2);
        // The card stays inside the screen, 16 pixels from its edges.
        QQuickItem* card = p.item(QStringLiteral("player.trackPanel.card"));
        // 16 pixels are kept free above and below, so the card is 448 high however long the list
        // is.
        QCOMPARE(qRound(card->height()), 480 - 32);
    }

    void slidesInFromTheRight()
    {
        // Must come before open(), as the slide begins with the opening.
        Motion::instance()->setEnabled(true);
        Panel p;
        QVERIFY(p.open({QStringLiteral("a")}, std::nullopt));
        // A QPointer turns null when the item is destroyed, so the check during the closing slide
        // does not touch a deleted card.
        QPointer<QQuickItem> card = p.item(QStringLiteral("player.trackPanel.card"));
        // The left edge at rest follows from the right margin: a card 512 wide would rest at 1280
        // - 16 - 512 = 752.
        const qreal restX = 1280 - 16 - card->width();
        QVERIFY(card->x() > restX + 100);
        QTRY_COMPARE(card->x(), restX);
        // Escape slides it out before it closes.
        p.scene.key(Qt::Key_Escape);
        // The answer may only arrive after the slide, so right after the key it is still empty and
        // the card has not moved away yet.
        QVERIFY(!p.answer);
        QVERIFY(card->x() < restX + 1);
        // Polling can miss the last frames, so a card that is already gone counts as having slid
        // out.
        QTRY_VERIFY(!card || card->x() > restX + 100);
        QVERIFY(p.waitAnswer());
        QCOMPARE(*p.answer, std::optional<QString>());
        Motion::instance()->setEnabled(false);

        // Reduced animations: in place at once.
        QVERIFY(p.open({QStringLiteral("a")}, std::nullopt));
        card = p.item(QStringLiteral("player.trackPanel.card"));
        // Compared without retrying: with motion off the card must be at its resting place as soon
        // as open() returns.
        QCOMPARE(card->x(), 1280 - 16 - card->width());
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestUiTrackPanel test;
    // qExec returns the number of failed tests, so the process ends with 0 only if none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_track_panel.moc"
