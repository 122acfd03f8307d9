/*
 * Tests the rules behind a series page and the page state that applies them. The first group calls
 * plain functions with hand-made seasons, positions in milliseconds and metadata. The rest build
 * SeriesPageState over a library fixture, often with a local HTTP server that plays the provider.
 * There the route, the source and the stored progress come first, because constructing the state
 * starts the load unless autoLoad is false. The helpers share the source id "acc", which ties
 * source, folder and progress keys together, so changing it in one helper breaks the match in the
 * others.
 */
#include "base/sha256.h"
#include "data/library_store.h"
#include "data/series_detail.h"
#include "features/series/series_page_state.h"
#include "features/series/series_rules.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::series;
using nuvaro::test::HttpTestResponse;
using nuvaro::test::HttpTestServer;

// Test data columns store their values by Qt metatype, so addColumn and QFETCH need this type to
// be known. The macro specialises a global template and has to stay outside the namespaces.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// The defaults describe an episode with no known length and no title. Several expectations rest on
// that: facts lines leave the minutes out, and playlist entries are named by season and episode
// number.
Episode ep(const QString& id, int num, std::optional<int> minutes = std::nullopt, const QString& title = {})
{
    Episode e;
    e.id = id;
    e.episodeNum = num;
    e.minutes = minutes;
    e.title = title;
    return e;
}

// Two seasons: S01E01…S01E08 (ids 101…108, 50 minutes) and S02E01…S02E03 (ids 201…203).
QList<Season> twoSeasons()
{
    Season one{1, {}};
    for (int i = 1; i <= 8; ++i)
        one.episodes << ep(QString::number(100 + i), i, 50);
    Season two{2, {ep("201", 1, 45), ep("202", 2), ep("203", 3)}};
    return {one, two};
}

// Progress is keyed by this combined entry id, not by the bare episode id, so equal episode ids
// from two sources do not share a position.
QString id(const QString& episodeId) { return episodeEntryId("acc", episodeId); }

// The id must stay equal to the one used by id() and to the default of folder(); otherwise neither
// the folder nor the stored positions belong to this source.
Source xtreamSource(const QUrl& server)
{
    Source source;
    source.id = "acc";
    source.name = "Account";
    source.config = {{"type", "xtream"}, {"server", toStd(server.toString())}, {"username", "user"},
                     {"password", "secret"}};
    return source;
}

// The folder carries a plot and a genre of its own. The reply below also has a plot but no genre,
// so one load shows both halves of the merge: a field that is replaced and a field that survives.
// Passing std::nullopt as ref gives a folder that cannot be looked up at the provider.
LibraryChannel folder(const QString& sourceId = QStringLiteral("acc"), std::optional<QString> ref = QStringLiteral("555"))
{
    LibraryChannel f = test::makeChannel("folder-1", "The Show", "Drama", "series", sourceId);
    f.ref = std::move(ref);
    MediaMetadata::Fields own;
    own.plot = QStringLiteral("Own plot");
    own.genre = QStringLiteral("Drama");
    f.metadata = MediaMetadata(own);
    return f;
}

// Season 2 is written before season 1, yet the tests expect season 1 at index 0, so the order must
// not follow the text. The TMDB id is a string here and is expected as the number 1399. Neither
// episode of season 1 has a length, which leads to the fixed progress share checked after loading.
const QByteArray seriesReply =
    R"({"info":{"name":"The Show","plot":"Provider plot","cast":"A, B","tmdb":"1399"},)"
    R"("episodes":{"2":[{"id":"201","episode_num":1,"title":"Back","info":{"duration_secs":2700}}],)"
    R"("1":[{"id":"101","episode_num":1,"title":"Pilot"},{"id":"102","episode_num":2}]}})";

}  // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name, which then runs once for each row.
class TestSeriesState : public QObject {
    Q_OBJECT
private slots:
    void resumeChoice();
    void progressShares_data();
    void progressShares();
    void labels_data();
    void labels();
    void factsLines();
    void playlistAcrossSeasons();
    void playlistWithoutTmdbHasNoSkipData();
    void cardTargets_data();
    void cardTargets();

    void loadsFromTheProvider();
    void m3uFolderMakesNoRequest();
    void removedSourceFails();
    void folderWithoutReferenceFails();
    void closingDuringTheRequest();
    void retryAfterAFailure();
    void favoriteToggle();
    void cardsFollowTheSeason();
};

// EpisodePlace holds positions in the lists, counted from zero, not season and episode numbers: id
// 103 is S01E03 and is found at {0, 2}.
void TestSeriesState::resumeChoice()
{
    const QList<Season> seasons = twoSeasons();
    // Without any season there is nothing to point at, so the result is empty. With seasons but no
    // progress it falls back to the very first episode.
    QCOMPARE(resumeAt("acc", {}, {}), std::nullopt);
    QCOMPARE(resumeAt("acc", seasons, {}), (EpisodePlace{0, 0}));
    // Exactly 5,000 ms is not started; 5,001 is.
    QCOMPARE(resumeAt("acc", seasons, {{id("103"), 5000}}), (EpisodePlace{0, 0}));
    QCOMPARE(resumeAt("acc", seasons, {{id("103"), 5001}}), (EpisodePlace{0, 2}));
    // The last in list order wins, not the longest or the latest watched.
    QCOMPARE(resumeAt("acc", seasons, {{id("108"), 50 * 60000}, {id("201"), 10'000}}), (EpisodePlace{1, 0}));
    // Positions of another source do not count.
    QCOMPARE(resumeAt("other", seasons, {{id("108"), 50 * 60000}}), (EpisodePlace{0, 0}));
}

// The share is the position divided by the length, held between 0.02 and 1 once the episode counts
// as started. Without a length a fixed twelfth is used.
void TestSeriesState::progressShares_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<std::optional<int>>("minutes");
    QTest::addColumn<double>("share");
    QTest::newRow("not started") << qint64(5000) << std::optional<int>(45) << 0.0;
    QTest::newRow("40 of 45 min") << qint64(40 * 60000) << std::optional<int>(45) << 40.0 / 45.0;
    // 120 / 45 would be about 2.67, so the share is capped at a full bar.
    QTest::newRow("2 h of 45 min") << qint64(120 * 60000) << std::optional<int>(45) << 1.0;
    // 6,000 of 2,700,000 ms is about 0.002, too little to see, so a started episode is raised to
    // 0.02.
    QTest::newRow("6 s of 45 min") << qint64(6000) << std::optional<int>(45) << 0.02;
    // 20 minutes and 5,001 ms give the same twelfth: with no length the position only decides
    // whether there is a bar, not how long it is.
    QTest::newRow("no duration") << qint64(20 * 60000) << std::optional<int>() << 1.0 / 12.0;
    QTest::newRow("just started, no duration") << qint64(5001) << std::optional<int>() << 1.0 / 12.0;
}

void TestSeriesState::progressShares()
{
    QFETCH(qint64, position);
    QFETCH(std::optional<int>, minutes);
    QFETCH(double, share);
    // Compared with a tolerance because the quotients, such as 40 / 45, have no exact binary form.
    QVERIFY(qAbs(progressShare(position, minutes) - share) < 1e-9);
}

void TestSeriesState::labels_data()
{
    QTest::addColumn<int>("season");
    QTest::addColumn<int>("episode");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("label");
    // A plain string literal streamed into a row is stored as a QString, which is why it fits the
    // QString column.
    QTest::newRow("not started") << 1 << 1 << qint64(0) << "Watch now S01E01";
    QTest::newRow("5000 ms") << 1 << 3 << qint64(5000) << "Watch now S01E03";
    // Ten seconds is past the start threshold but holds no whole minute, so the label says Resume
    // without a minutes part.
    QTest::newRow("10 s") << 2 << 1 << qint64(10'000) << "Resume S02E01";
    // 779,999 ms is one millisecond short of 13 minutes and still reads 12: minutes are cut off,
    // not rounded.
    QTest::newRow("12 min") << 2 << 5 << qint64(12 * 60000 + 59'999) << "Resume S02E05 \u00b7 12 min";
    // Two digits are the minimum width, not a limit. Season 100 keeps its three digits while
    // episode 7 is padded to 07.
    QTest::newRow("three digits") << 100 << 7 << qint64(0) << "Watch now S100E07";
    QTest::newRow("episode above 99") << 3 << 120 << qint64(61'000) << "Resume S03E120 \u00b7 1 min";
}

void TestSeriesState::labels()
{
    QFETCH(int, season);
    QFETCH(int, episode);
    QFETCH(qint64, position);
    QFETCH(QString, label);
    // One season with one episode, so the place {0, 0} fits each row while the numbers vary. The
    // label must therefore read the numbers from the data and not derive them from the indexes.
    const QList<Season> seasons{Season{season, {ep("9", episode)}}};
    QCOMPARE(resumeLabel("Watch now", "Resume", &seasons, EpisodePlace{0, 0}, position), label);
    // Before loading there are no seasons, and after loading there may be no place. Both cases
    // must give the plain start label instead of reaching into a list.
    QCOMPARE(resumeLabel("Watch now", "Resume", nullptr, std::nullopt, 0), QStringLiteral("Watch now"));
    QCOMPARE(resumeLabel("Watch now", "Resume", &seasons, std::nullopt, 0), QStringLiteral("Watch now"));
}

void TestSeriesState::factsLines()
{
    Episode e = ep("1", 3, 45);
    e.releaseDate = "2011-04-17";
    QCOMPARE(cardFacts(1, e), QStringLiteral("S01 E03 \u00b7 2011-04-17 \u00b7 45 min"));
    // Missing parts vanish together with their separators, so no stray dot is left behind.
    QCOMPARE(cardFacts(12, ep("1", 100)), QStringLiteral("S12 E100"));

    MediaMetadata::Fields fields;
    fields.cast = QStringLiteral("A, B");
    fields.director = QStringLiteral("C");
    fields.genre = QStringLiteral("Drama");
    fields.year = 2011;
    fields.minutes = 55;
    // 8.25 is exact in binary and so a true tie. It has to become 8.3, whereas rounding half to
    // even would print 8.2.
    fields.rating = 8.25;
    const MediaMetadata info(fields);
    QCOMPARE(heroFacts(info), QStringLiteral("\u2605 8.3  \u00b7  2011  \u00b7  55 min  \u00b7  Drama"));
    QCOMPARE(heroFacts(MediaMetadata()), QString());
    QCOMPARE(credits(info, "Cast", "Director"), QStringLiteral("Cast: A, B\nDirector: C"));
    // A backdrop is preferred whenever there is one. With no pictures in the metadata the logo is
    // used, and with neither backdrop nor logo the poster is.
    QCOMPARE(backdropOf(MediaMetadata(), QStringLiteral("http://logo")), QStringLiteral("http://logo"));
    MediaMetadata::Fields pictures;
    pictures.poster = QStringLiteral("http://p");
    QCOMPARE(backdropOf(MediaMetadata(pictures), std::nullopt), QStringLiteral("http://p"));
    QCOMPARE(cardFallbackOf(MediaMetadata(pictures)), QStringLiteral("http://p"));
    pictures.backdrop = QStringLiteral("http://b");
    QCOMPARE(cardFallbackOf(MediaMetadata(pictures)), QStringLiteral("http://b"));
    QCOMPARE(backdropOf(MediaMetadata(pictures), QStringLiteral("http://logo")), QStringLiteral("http://b"));
}

// The playlist runs through all seasons as one list, so playback can go on from the last episode
// of a season to the first of the next. Season 1 fills the indexes 0 to 7, which puts S02E01 at 8
// and makes 8 + 3 = 11 entries.
void TestSeriesState::playlistAcrossSeasons()
{
    const QList<Season> seasons = twoSeasons();
    const Source source = xtreamSource(QUrl("http://tv.example"));
    const Playlist list = playlist(source, seasons, {{id("201"), 90'000}}, "folder-1", 2, "201", 1399);
    QCOMPARE(list.entries.size(), 11);
    QCOMPARE(list.current, 8);
    // Entry names use unpadded numbers, unlike the resume label and the card facts, which would
    // write S01E08.
    QCOMPARE(list.entries[7].name, QStringLiteral("S1E8"));
    QCOMPARE(list.entries[8].name, QStringLiteral("S2E1"));
    QCOMPARE(list.entries[8].positionMs, 90'000);
    // An episode without stored progress starts at 0 rather than being left out.
    QCOMPARE(list.entries[0].positionMs, 0);
    for (const LibraryChannel& e : list.entries) {
        QCOMPARE(e.seriesId, std::optional<QString>("folder-1"));
        QCOMPARE(e.group, QString());
    }
    // A failed QVERIFY leaves the test at once, so the optional is not dereferenced below when it
    // is empty. The skip data maps entry ids to season and episode numbers, not to list indexes.
    QVERIFY(list.skip);
    QCOMPARE(list.skip->tmdbId, 1399);
    QCOMPARE(list.skip->episodes.size(), 11);
    QCOMPARE(list.skip->episodes.value(id("202")), (EpisodeRef{2, 2}));
    QCOMPARE(list.skip->episodes.value(id("108")), (EpisodeRef{1, 8}));

    // The same episode id in two seasons: the season number decides which one is current.
    QList<Season> twice = seasons;
    // S02E01 now has the same id as S01E01. A search by id alone would stop at index 0; matching
    // the season number as well gives 8.
    twice[1].episodes[0].id = "101";
    QCOMPARE(playlist(source, twice, {}, "folder-1", 2, "101", 1399).current, 8);
}

// Without a TMDB id the list is still built and has a current entry; only the optional skip part
// stays empty.
void TestSeriesState::playlistWithoutTmdbHasNoSkipData()
{
    const Playlist list = playlist(xtreamSource(QUrl("http://tv.example")), twoSeasons(), {}, "f", 1, "101", std::nullopt);
    QCOMPARE(list.current, 0);
    QVERIFY(!list.skip);
}

// The order of choice is the remembered card, then the continue choice if it lies in the shown
// season, then the first card. All values are indexes from zero, so a remembered 12 among 5 cards
// becomes 4.
void TestSeriesState::cardTargets_data()
{
    QTest::addColumn<std::optional<int>>("remembered");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("season");
    QTest::addColumn<int>("resumeSeason");  // -1: no continue choice
    QTest::addColumn<int>("resumeEpisode");
    QTest::addColumn<int>("target");
    QTest::newRow("never visited, continue choice here") << std::optional<int>() << 10 << 1 << 1 << 6 << 6;
    QTest::newRow("never visited, continue choice elsewhere") << std::optional<int>() << 10 << 0 << 1 << 6 << 0;
    QTest::newRow("remembered wins over the continue choice") << std::optional<int>(2) << 10 << 1 << 1 << 6 << 2;
    QTest::newRow("remembered past the end clamped") << std::optional<int>(12) << 5 << 0 << -1 << 0 << 4;
    QTest::newRow("nothing known") << std::optional<int>() << 5 << 0 << -1 << 0 << 0;
}

void TestSeriesState::cardTargets()
{
    QFETCH(std::optional<int>, remembered);
    QFETCH(int, count);
    QFETCH(int, season);
    QFETCH(int, resumeSeason);
    QFETCH(int, resumeEpisode);
    QFETCH(int, target);
    // The table uses plain integers, so -1 stands for "no place" and is turned back into an empty
    // optional here.
    std::optional<EpisodePlace> resume;
    if (resumeSeason >= 0)
        resume = EpisodePlace{resumeSeason, resumeEpisode};
    QCOMPARE(series::cardTarget(remembered, count, season, resume), target);
}

void TestSeriesState::loadsFromTheProvider()
{
    HttpTestServer server;
    server.route("/player_api.php", HttpTestResponse::text(seriesReply, "application/json"));
    test::LibraryFixture library;
    library.insert(xtreamSource(server.url("/")), {folder()});
    // S01E02 watched for 20 minutes, S02E01 just opened; an unrelated position of the source.
    test::runTask(library.store().progress(id("102"), 20 * 60000, std::nullopt, "acc"));
    // 3,000 ms is below the start threshold. S02E01 comes later in the list, but it must not take
    // the continue choice away from S01E02.
    test::runTask(library.store().progress(id("201"), 3000, std::nullopt, "acc"));
    test::runTask(library.store().progress(id("999"), 50'000, std::nullopt, "acc"));

    SeriesPageState state({.store = &library.store(), .channel = folder()});
    // Loading has to be true as soon as the constructor returns, so the page never shows an
    // unloaded series as an empty one.
    QVERIFY(state.loading());
    QCOMPARE(state.resumeLabel("Watch now", "Resume"), QStringLiteral("Watch now"));
    // Loading ends on success and on failure alike; the two checks after this tell which it was.
    QVERIFY(test::waitUntil([&] { return !state.loading(); }));
    QVERIFY(state.loaded());
    QVERIFY(!state.failed());
    QCOMPARE(state.seasonCount(), 2);
    QCOMPARE(state.tmdbId(), std::optional<qint64>(1399));
    QCOMPARE(state.seasonIndex(), 0);
    QCOMPARE(state.resumeLabel("Watch now", "Resume"), QStringLiteral("Resume S01E02 \u00b7 20 min"));
    // The provider's fields win; the folder's own fill the rest.
    QCOMPARE(state.plot(), QStringLiteral("Provider plot"));
    QCOMPARE(state.cast(), QStringLiteral("A, B"));
    // The reply has no rating, year or length for the series, so the genre kept from the folder is
    // the whole line.
    QCOMPARE(state.facts(), QStringLiteral("Drama"));
    QCOMPARE(state.episodeModel()->rowCount(), 2);
    // The reply gives no length for S01E02, so its 20 minutes show as the fixed twelfth.
    QVERIFY(qAbs(state.episodeModel()->rows()[1].progress - 1.0 / 12.0) < 1e-9);
    QCOMPARE(state.episodeModel()->rows()[1].facts, QStringLiteral("S01 E02"));

    // The watched episodes of the series carry its id now (and nothing else does).
    QCOMPARE(library.scalar("SELECT count(*) FROM episode_progress WHERE series_id='folder-1'"), 2);
    // Row 999 matches no episode of the reply and keeps its null, while S02E01 is tagged although
    // it does not count as started. Both counts are read without waiting, so tagging must be
    // finished before loading() turns false. The cached description below may arrive later and is
    // polled for.
    QCOMPARE(library.scalar("SELECT count(*) FROM episode_progress WHERE series_id IS NULL"), 1);
    // The merged description was cached with the folder.
    QVERIFY(test::waitUntil([&] {
        const QList<LibraryChannel> found = library.channels({.channelId = QStringLiteral("folder-1"), .includeAdult = true});
        return !found.isEmpty() && found[0].metadata.plot() == QStringLiteral("Provider plot");
    }));
    // Description and episodes come from a single reply, and caching the result asks for nothing
    // more.
    QCOMPARE(server.requests().size(), 1);
}

void TestSeriesState::m3uFolderMakesNoRequest()
{
    HttpTestServer server;
    // The route exists although no call is expected, and the list address points to the same
    // server. Either request would therefore show up in the count at the end.
    server.route("/player_api.php", HttpTestResponse::text(seriesReply));
    test::LibraryFixture library;
    Source m3u = test::makeSource("m3u");
    m3u.config["url"] = toStd(server.url("/list.m3u").toString());
    library.insert(m3u, {folder("m3u")});
    SeriesPageState state({.store = &library.store(), .channel = folder("m3u")});
    QVERIFY(test::waitUntil([&] { return !state.loading(); }));
    QVERIFY(state.loaded());
    QVERIFY(!state.failed());
    QCOMPARE(state.seasonCount(), 0);
    // No seasons is a valid, loaded state here, and -1 says that none is shown.
    QCOMPARE(state.shownSeason(), -1);
    QCOMPARE(state.resumeLabel("Watch now", "Resume"), QStringLiteral("Watch now"));
    QCOMPARE(state.plot(), QStringLiteral("Own plot"));
    QCOMPARE(server.requests().size(), 0);
}

void TestSeriesState::removedSourceFails()
{
    test::LibraryFixture library;
    // The only stored source is "other", while the folder belongs to "acc". Looking up its source
    // finds nothing, and that must end in failure rather than endless loading.
    library.insert(test::makeSource("other"));
    SeriesPageState state({.store = &library.store(), .channel = folder()});
    QVERIFY(test::waitUntil([&] { return state.failed(); }));
    QVERIFY(!state.loaded());
    QCOMPARE(state.seasonCount(), 0);
}

// The source is present and its server would answer. The missing reference alone causes the
// failure, and it does so before a request is sent.
void TestSeriesState::folderWithoutReferenceFails()
{
    HttpTestServer server;
    server.route("/player_api.php", HttpTestResponse::text(seriesReply));
    test::LibraryFixture library;
    library.insert(xtreamSource(server.url("/")));
    SeriesPageState state({.store = &library.store(), .channel = folder("acc", std::nullopt)});
    QVERIFY(test::waitUntil([&] { return state.failed(); }));
    QCOMPARE(server.requests().size(), 0);
}

void TestSeriesState::closingDuringTheRequest()
{
    HttpTestServer server;
    HttpTestResponse stalled;
    // The server accepts the connection but sends nothing, which holds the load in the middle of
    // its request until the state is deleted.
    stalled.stallBeforeHeaders = true;
    server.route("/player_api.php", stalled);
    test::LibraryFixture library;
    library.insert(xtreamSource(server.url("/")), {folder()});
    // Without this row the final count would be 0 in any case and would prove nothing.
    test::runTask(library.store().progress(id("102"), 20 * 60000, std::nullopt, "acc"));

    auto* state = new SeriesPageState({.store = &library.store(), .channel = folder()});
    // Deleting earlier could destroy the state before its request is on the way, and the
    // cancelling would go untested.
    QVERIFY(test::waitUntil([&] { return server.openConnections() == 1; }));
    delete state;
    // The request is given up at once, and nothing is tagged.
    QVERIFY(test::waitUntil([&] { return server.openConnections() == 0; }, 3000));
    // Something that must not happen cannot be polled for, so late work gets 200 ms to show itself
    // before the count.
    QTest::qWait(200);
    QCOMPARE(library.scalar("SELECT count(*) FROM episode_progress WHERE series_id IS NOT NULL"), 0);
}

void TestSeriesState::retryAfterAFailure()
{
    HttpTestServer server;
    server.route("/player_api.php", HttpTestResponse::withStatus(404));
    test::LibraryFixture library;
    library.insert(xtreamSource(server.url("/")), {folder()});
    SeriesPageState state({.store = &library.store(), .channel = folder()});
    QVERIFY(test::waitUntil([&] { return state.failed(); }));
    // The same path now answers properly, so the retry can only succeed by sending a new request.
    server.route("/player_api.php", HttpTestResponse::text(seriesReply));
    state.retry();
    QVERIFY(state.loading());
    QVERIFY(test::waitUntil([&] { return state.loaded(); }));
    QCOMPARE(state.seasonCount(), 2);
}

void TestSeriesState::favoriteToggle()
{
    test::LibraryFixture library;
    QList<bool> told;
    // The action receives the new value, not the old one. The second call reports false, so the
    // state has also flipped its own flag. No source is stored, which works because autoLoad is
    // off.
    SeriesPageState withAction({.store = &library.store(), .channel = folder(),
                                .onFavorite = [&](bool on) { told << on; }, .autoLoad = false});
    QVERIFY(!withAction.favorite());
    withAction.toggleFavorite();
    withAction.toggleFavorite();
    QCOMPARE(told, (QList<bool>{true, false}));

    LibraryChannel liked = folder();
    liked.favorite = true;
    // Without an action the flag must still change.
    SeriesPageState without({.store = &library.store(), .channel = liked, .autoLoad = false});
    QVERIFY(without.favorite());
    without.toggleFavorite();
    QVERIFY(!without.favorite());
}

void TestSeriesState::cardsFollowTheSeason()
{
    HttpTestServer server;
    server.route("/player_api.php", HttpTestResponse::text(seriesReply));
    test::LibraryFixture library;
    library.insert(xtreamSource(server.url("/")), {folder()});
    test::runTask(library.store().progress(id("201"), 10 * 60000, std::nullopt, "acc"));
    SeriesPageState state({.store = &library.store(), .channel = folder()});
    QVERIFY(test::waitUntil([&] { return state.loaded(); }));
    // The continue choice lies in season 2: the page starts there, on that card.
    QCOMPARE(state.seasonIndex(), 1);
    QCOMPARE(state.episodeModel()->rowCount(), 1);
    QCOMPARE(state.cardTarget(), 0);
    state.selectSeason(0);
    // Nothing is remembered for season 1 and the continue choice lies elsewhere, so the target
    // falls back to the first card.
    QCOMPARE(state.episodeModel()->rowCount(), 2);
    QCOMPARE(state.cardTarget(), 0);
    // The card is remembered for the season shown at that moment. Leaving for season 2 and coming
    // back must bring index 1 again, not the default 0.
    state.rememberCard(1);
    state.selectSeason(1);
    state.selectSeason(0);
    QCOMPARE(state.cardTarget(), 1);
    state.selectSeason(7);  // no such season: ignored
    QCOMPARE(state.seasonIndex(), 0);
    // The result tells whether anything changed: opening twice gives true, then false, and the
    // episodes stay open.
    QVERIFY(state.toggleEpisodes(true));
    QVERIFY(!state.toggleEpisodes(true));
    QVERIFY(state.episodesOpen());
}

// The tests need an event loop for network and timers but no window system, so a core application
// is enough.
QTEST_GUILESS_MAIN(TestSeriesState)
#include "tst_series_state.moc"
