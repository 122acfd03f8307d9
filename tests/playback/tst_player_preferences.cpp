// Player preferences over a preferences table kept in memory (the same two operations the
// library store offers).

#include "appearance/player_preferences.h"
#include "base/errors.h"
#include "support/library_fixtures.h"
#include "support/media_fixtures.h"
#include "support/test_env.h"

#include <QTest>

#include <map>

using namespace nuvaro;

namespace {

struct TableStore {
    std::map<QString, QString> rows;
    std::vector<QString> writes;
    QString failOn;  // a key whose write fails

    QCoro::Task<std::optional<QString>> preference(QString key)
    {
        auto it = rows.find(key);
        co_return it == rows.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<> setPreference(QString key, QString value)
    {
        if (key == failOn)
            throw CodedError(QStringLiteral("store_failed"));
        writes.push_back(key);
        rows[key] = value;
        co_return;
    }
};
static_assert(PreferenceStore<TableStore>);

QString describe(const PlayerPreferences& p)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11")
        .arg(p.hideSeconds)
        .arg(p.fillScreen)
        .arg(p.clock)
        .arg(p.audioLanguage, p.subtitleLanguage, p.engine, p.subtitleSize)
        .arg(p.hardwareDecoding)
        .arg(p.buffer)
        .arg(p.compactLists)
        .arg(p.traktOn);
}

}  // namespace

class TestPlayerPreferences : public QObject {
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void saveWritesTextsInOrder();
    void failedWriteKeepsMirrors();
    void copyWithChangesOnlyGivenFields();
    void roundTripThroughLibraryStore();
};

void TestPlayerPreferences::load_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("loaded");  // the record as describe() prints it
    const QString defaults = "4|0|0||||normal|1|normal|0|1";
    QTest::newRow("empty table") << "" << "" << defaults;
    QTest::newRow("hide 5") << "player.hideSeconds" << "5" << defaults;
    QTest::newRow("hide abc") << "player.hideSeconds" << "abc" << defaults;
    QTest::newRow("hide 12") << "player.hideSeconds" << "12" << "12|0|0||||normal|1|normal|0|1";
    QTest::newRow("trakt False") << "ui.trakt" << "False" << defaults;
    QTest::newRow("trakt false") << "ui.trakt" << "false" << "4|0|0||||normal|1|normal|0|0";
    QTest::newRow("fill TRUE") << "player.fillScreen" << "TRUE" << defaults;
    QTest::newRow("fill true") << "player.fillScreen" << "true" << "4|1|0||||normal|1|normal|0|1";
    QTest::newRow("subtitle off") << "player.subtitleLang" << "off" << "4|0|0||off||normal|1|normal|0|1";
    QTest::newRow("audio off") << "player.audioLang" << "off" << defaults;
    QTest::newRow("audio sv") << "player.audioLang" << "sv" << "4|0|0|sv|||normal|1|normal|0|1";
    QTest::newRow("audio SV") << "player.audioLang" << "SV" << defaults;
    QTest::newRow("audio en-GB") << "player.audioLang" << "en-GB" << defaults;
    QTest::newRow("engine MPV") << "player.engine" << "MPV" << defaults;
    QTest::newRow("engine mpv") << "player.engine" << "mpv" << "4|0|0|||mpv|normal|1|normal|0|1";
    QTest::newRow("size huge") << "player.subtitleSize" << "huge" << defaults;
    QTest::newRow("size large") << "player.subtitleSize" << "large" << "4|0|0||||large|1|normal|0|1";
    QTest::newRow("hardware no") << "player.hardware" << "no" << defaults;
    QTest::newRow("hardware false") << "player.hardware" << "false" << "4|0|0||||normal|0|normal|0|1";
    QTest::newRow("buffer long") << "player.buffer" << "long" << "4|0|0||||normal|1|long|0|1";
    QTest::newRow("compact true") << "ui.compactLists" << "true" << "4|0|0||||normal|1|normal|1|1";
}

void TestPlayerPreferences::load()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, loaded);
    TableStore store;
    if (!key.isEmpty())
        store.rows[key] = stored;
    PlayerPreferences::sessionTraktOn = !loaded.endsWith(u'1');
    const PlayerPreferences p = test::runTask(PlayerPreferences::load(store));
    QCOMPARE(describe(p), loaded);
    QCOMPARE(PlayerPreferences::sessionTraktOn, p.traktOn);
    QCOMPARE(PlayerPreferences::sessionCompactLists, p.compactLists);
    QVERIFY(store.writes.empty());
}

void TestPlayerPreferences::saveWritesTextsInOrder()
{
    TableStore store;
    PlayerPreferences p;
    p.hideSeconds = 6;
    p.traktOn = false;
    p.subtitleSize = QStringLiteral("huge");  // not checked on saving
    p.audioLanguage = QStringLiteral("de");
    PlayerPreferences::sessionTraktOn = true;
    test::runTask(p.save(store));
    QCOMPARE(store.writes, std::vector<QString>({"player.hideSeconds", "player.fillScreen", "player.clock", "player.audioLang",
                                                 "player.subtitleLang", "player.engine", "player.subtitleSize",
                                                 "player.hardware", "player.buffer", "ui.compactLists", "ui.trakt"}));
    QCOMPARE(store.rows["player.hideSeconds"], QStringLiteral("6"));
    QCOMPARE(store.rows["ui.trakt"], QStringLiteral("false"));
    QCOMPARE(store.rows["player.hardware"], QStringLiteral("true"));
    QCOMPARE(store.rows["player.subtitleSize"], QStringLiteral("huge"));
    QVERIFY(!PlayerPreferences::sessionTraktOn);
    // What was saved loads back, but for the value outside its set.
    const PlayerPreferences back = test::runTask(PlayerPreferences::load(store));
    QCOMPARE(back, p.copyWith({.subtitleSize = QStringLiteral("normal")}));
}

void TestPlayerPreferences::failedWriteKeepsMirrors()
{
    TableStore store;
    store.failOn = QStringLiteral("player.hardware");
    PlayerPreferences p;
    p.compactLists = true;
    PlayerPreferences::sessionCompactLists = false;
    QString code;
    try {
        test::runTask(p.save(store));
    } catch (const CodedError& e) {
        code = e.code();
    }
    QCOMPARE(code, QStringLiteral("store_failed"));
    QCOMPARE(store.writes.size(), size_t(7));  // those before the failure stay written
    QVERIFY(!store.rows.count("player.buffer"));
    QVERIFY(!PlayerPreferences::sessionCompactLists);
}

void TestPlayerPreferences::copyWithChangesOnlyGivenFields()
{
    PlayerPreferences p;
    p.hideSeconds = 8;
    p.audioLanguage = QStringLiteral("fi");
    const PlayerPreferences q = p.copyWith({.clock = true});
    PlayerPreferences expected = p;
    expected.clock = true;
    QCOMPARE(q, expected);
}

void TestPlayerPreferences::roundTripThroughLibraryStore()
{
    static_assert(PreferenceStore<LibraryStore>);
    test::LibraryFixture library;
    PlayerPreferences p;
    p.hideSeconds = 8;
    p.clock = true;
    p.audioLanguage = QStringLiteral("sv");
    p.engine = QStringLiteral("mpv");
    test::runTask(p.save(library.store()));
    library.reopen();
    const PlayerPreferences back = test::runTask(PlayerPreferences::load(library.store()));
    QCOMPARE(back.hideSeconds, 8);
    QVERIFY(back.clock);
    QCOMPARE(back.audioLanguage, QStringLiteral("sv"));
    QCOMPARE(test::runTask(library.store().preference(QStringLiteral("player.hideSeconds"))), std::optional<QString>(QStringLiteral("8")));
}

QTEST_GUILESS_MAIN(TestPlayerPreferences)
#include "tst_player_preferences.moc"
