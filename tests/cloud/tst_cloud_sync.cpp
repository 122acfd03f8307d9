/*
 * Drives account syncing against a fake service and a real library store. SyncEngine pushes the
 * pending favourites and positions first, then pulls the account's pages and stores a cursor after
 * them; applyDeviceConfig imports the configured playlists and removes account sources that are no
 * longer listed. The tests watch both ends: the requests and records the service received, and the
 * sources, channels, sync_dirty rows and cursor left in the library. An account playlist "pl1" is
 * the local source "cloud-pl1", and sources without that prefix must stay untouched.
 */
#include "cloud/cloud_client.h"
#include "cloud/device_config.h"
#include "cloud/sync_engine.h"
#include "sourcekit/iptv_exception.h"
#include "support/fake_cloud_service.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QTest>
#include <QUrlQuery>

#include <atomic>
#include <stdexcept>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// Setup registers this token with the service, and the sync runs and configuration requests below
// send the same one.
const QString kToken = QStringLiteral("tok-sync");

// Builds a favourite as the account would return it. The playlist is the account's id without the
// "cloud-" prefix, the reference is the channel id, and deleted set to true means that the
// favourite was taken back.
Json favRecord(const QString& playlist, const QString& ref, bool deleted, qint64 updated)
{
    return {{"playlist_id", toStd(playlist)}, {"item_type", "live"}, {"item_ref", toStd(ref)},
            {"deleted", deleted},             {"updated_ms", updated}};
}

Json posRecord(const QString& playlist, const QString& ref, qint64 position, qint64 updated)
{
    return {{"playlist_id", toStd(playlist)}, {"item_type", "vod"},  {"item_ref", toStd(ref)},
            {"position_ms", position},        {"duration_ms", 9000}, {"updated_ms", updated}};
}

// Runs a pass to its end and turns its outcome into a comparable text: the code of a
// CloudException, or an empty string on success. Other exception types are not caught here and
// leave the helper.
QString failureOf(QCoro::Task<SyncStatus> task)
{
    try {
        runTask(std::move(task));
        return QString();
    } catch (const CloudException& e) {
        return e.code();
    }
}

}  // namespace

class TestCloudSync : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void changeDuringPushStaysPendingAndWins();
    void pageAndPassLimits();
    void failuresKeepWhatWasDone();
    void failureReason_data();
    void failureReason();
    void configImportsAndRecordsFailures();
    void targetedRefreshAndRemoval();
    void supersededRefreshRecordsNothing();
    void stalledServerIsANetworkFailure();

private:
    // The members are initialised in the order they are declared: the library takes the clock, and
    // the client takes the address of a service that must already exist. Destruction runs the
    // other way, so the client goes before the service.
    struct Setup {
        // Shared with the library, so advancing it sets the time that the next local change is
        // stamped with.
        std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'000'000);
        LibraryFixture library{clock};
        FakeCloudService cloud;
        CloudClient client{cloud.baseAddress()};
        Setup() { cloud.addDevice(kToken, QStringLiteral("dev")); }
        // Looks a channel up with adult entries included, so that filter cannot hide it. An
        // unknown id gives a default-built entry instead of a failure.
        LibraryChannel entry(const QString& id)
        {
            const auto found = library.channels({.channelId = id, .includeAdult = true});
            return found.value(0);
        }
        // Counts the local changes still waiting to be pushed, favourites and positions together.
        qint64 dirtyCount() { return library.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_dirty")); }
    };
};

void TestCloudSync::roundTrip()
{
    Setup s;
    s.library.insert(makeSource("cloud-pl1", "Account"),
                     {makeChannel("a", "A", "G", "live", "cloud-pl1"), makeChannel("b", "B", "G", "live", "cloud-pl1"),
                      makeChannel("m", "M", "G", "vod", "cloud-pl1"), makeChannel("n", "N", "G", "vod", "cloud-pl1")});
    s.library.insert(makeSource("local", "Local"), {makeChannel("l", "L", "G", "live", "local")});

    // Local changes: two of the account playlist, one of a local source (never recorded, never sent).
    runTask(s.library.store().favorite(QStringLiteral("a"), true));
    // Separates the two stamps: the favourite is recorded at 1,000,000 and the position at
    // 1,000,010, which the pushed records must show.
    s.clock->advance(10);
    runTask(s.library.store().progress(QStringLiteral("m"), 4200, std::nullopt, QStringLiteral("cloud-pl1")));
    runTask(s.library.store().favorite(QStringLiteral("l"), true));
    // Three changes were made, but the one to channel l belongs to a local source and leaves no
    // row.
    QCOMPARE(s.dirtyCount(), 2);

    // The account's changes: b becomes a favourite, n gets a position (a negative one is stored as 0),
    // a record of a playlist that is not on this device changes nothing.
    s.cloud.addFavorite(favRecord("pl1", "b", false, 500));
    s.cloud.addFavorite(favRecord("other", "l", false, 500));
    s.cloud.addProgress(posRecord("pl1", "n", 7000, 600));
    s.cloud.addProgress(posRecord("pl1", "m", -5, 100));  // older than the pending local change: pushed first, then applied
    runTask(SyncEngine(s.client, s.library.store()).run(kToken));

    const QList<Json> favs = s.cloud.pushedFavorites();
    QCOMPARE(favs.size(), 1);
    // The whole text is compared, so the order of the members counts as well as their values. The
    // time is that of the change, not of the push.
    QCOMPARE(QByteArray::fromStdString(favs[0].dump()),
             QByteArray(R"({"playlist_id":"pl1","item_type":"live","item_ref":"a","deleted":false,"updated_ms":1000000})"));
    const QList<Json> positions = s.cloud.pushedProgress();
    QCOMPARE(positions.size(), 1);
    QCOMPARE(QByteArray::fromStdString(positions[0].dump()),
             QByteArray(R"({"playlist_id":"pl1","item_type":"vod","item_ref":"m","position_ms":4200,)"
                        R"("duration_ms":0,"updated_ms":1000010})"));
    // A successful push clears the rows of the changes it sent.
    QCOMPARE(s.dirtyCount(), 0);

    QVERIFY(s.entry("b").favorite);
    QCOMPARE(s.entry("n").positionMs, qint64(7000));
    // The record for m is dated 100, far older than the local change at 1,000,010, yet it replaces
    // 4200: the push had already cleared the pending change, so nothing held the pulled record
    // back. Its -5 is stored as 0.
    QCOMPARE(s.entry("m").positionMs, qint64(0));
    QVERIFY(s.entry("l").favorite);  // its own local flag, untouched by the other playlist's record
    QCOMPARE(runTask(s.library.store().syncState()), std::optional<QString>(QStringLiteral("2.2")));

    // The next pass sends the stored cursor and pushes nothing.
    runTask(SyncEngine(s.client, s.library.store()).run(kToken));
    // Still 1 after two passes, so a pass with nothing pending sends no push request at all, not
    // an empty one.
    QCOMPARE(s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("push")), 1);
    const auto calls = s.cloud.calls();
    QCOMPARE(stringMember(calls.last().body, "since"), std::optional<QString>(QStringLiteral("2.2")));
}

void TestCloudSync::changeDuringPushStaysPendingAndWins()
{
    Setup s;
    s.library.insert(makeSource("cloud-pl1", "Account"), {makeChannel("a", "A", "G", "live", "cloud-pl1")});
    runTask(s.library.store().favorite(QStringLiteral("a"), true));  // at 1 000 000

    // While the push is on its way, the user turns the favourite off again: that change is not
    // deleted with the one sent, and goes out with the next push pass.
    s.cloud.setDelay(QStringLiteral("sync-data"), 300);
    bool done = false;
    // The captures live in the lambda object and not in the coroutine's frame, so the lambda has
    // to outlive the running pass. The temporary SyncEngine lasts until the awaited expression is
    // finished.
    auto pass = [&]() -> QCoro::Task<> {
        co_await SyncEngine(s.client, s.library.store()).run(kToken);
        done = true;
    };
    // The task starts at once and suspends at its first wait; keeping it in a variable lets the
    // test act while the pass is under way.
    auto running = pass();
    // Once the service has counted the push, its body is fixed, so the change below can no longer
    // slip into it.
    QVERIFY(waitUntil([&] { return s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("push")) == 1; }));
    s.clock->advance(100);
    runTask(s.library.store().favorite(QStringLiteral("a"), false));  // at 1 000 100
    QVERIFY(waitUntil([&] { return done; }));
    QList<Json> pushed = s.cloud.pushedFavorites();
    // Both records went out within one run: after the first push the engine looked again and found
    // the newer change.
    QCOMPARE(pushed.size(), 2);
    QCOMPARE(pushed[0]["deleted"].get<bool>(), false);
    QCOMPARE(pushed[1]["deleted"].get<bool>(), true);
    QCOMPARE(pushed[1]["updated_ms"].get<qint64>(), 1'000'100);
    QCOMPARE(s.dirtyCount(), 0);

    // A change made while a pull is on its way is newer than the account's record in that page:
    // the record is not applied, and the change stays pending for the next pass.
    s.cloud.addFavorite(favRecord("pl1", "a", false, 1'000'150));  // remote: a favourite
    done = false;
    auto pass2 = pass();
    // The first pass made one pull, so a count of 2 means that this pass's pull has reached the
    // service.
    QVERIFY(waitUntil([&] { return s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("pull")) == 2; }));
    s.clock->advance(100);
    runTask(s.library.store().favorite(QStringLiteral("a"), false));  // at 1 000 200
    QVERIFY(waitUntil([&] { return done; }));
    QVERIFY(!s.entry("a").favorite);
    QCOMPARE(s.dirtyCount(), 1);

    // A failed push keeps it pending; the next pass sends it.
    s.cloud.setDelay(QStringLiteral("sync-data"), 0);
    s.cloud.failNext(QStringLiteral("sync-data:push"), 503);
    QCOMPARE(failureOf(SyncEngine(s.client, s.library.store()).run(kToken)), QStringLiteral("unavailable"));
    QCOMPARE(s.dirtyCount(), 1);
    runTask(SyncEngine(s.client, s.library.store()).run(kToken));
    pushed = s.cloud.pushedFavorites();
    // The refused push added nothing to the service's list; the third record comes from the pass
    // after it.
    QCOMPARE(pushed.size(), 3);
    QCOMPARE(pushed[2]["updated_ms"].get<qint64>(), 1'000'200);
}

void TestCloudSync::pageAndPassLimits()
{
    Setup s;
    // 2100 is ten batches of 200 plus 100, just enough to go past the push limit of one run.
    QList<LibraryChannel> entries = generatedEntries(2100, QStringLiteral("cloud-big"));
    s.library.insert(makeSource("cloud-big", "Big"), entries);
    // 2,100 pending favourite changes: ten passes of 200 go out, 100 stay for the next pass.
    auto mark = [](SqlConnection& c) {
        c.exec("INSERT INTO sync_dirty(channel_id,kind,changed_ms) SELECT id,'fav',rowid FROM channels");
    };
    runTask([&]() -> QCoro::Task<> { co_await s.library.store().database().run(mark); }());

    // Eleven pages waiting (one favourite each): ten are applied, the tenth cursor is stored.
    s.cloud.setPageSize(1);
    for (int i = 0; i < 11; ++i)
        s.cloud.addFavorite(favRecord("big", entries[i].id, true, 1));

    runTask(SyncEngine(s.client, s.library.store()).run(kToken));
    QCOMPARE(s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("push")), 10);
    // Ten requests carrying 2000 records make 200 a request.
    QCOMPARE(s.cloud.pushedFavorites().size(), 2000);
    QCOMPARE(s.dirtyCount(), 100);
    QCOMPARE(s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("pull")), 10);
    // The run ended with a page still waiting, so the cursor has to point behind the tenth page; a
    // later one would skip the eleventh record.
    QCOMPARE(runTask(s.library.store().syncState()), std::optional<QString>(QStringLiteral("10.0")));

    runTask(SyncEngine(s.client, s.library.store()).run(kToken));
    QCOMPARE(s.cloud.pushedFavorites().size(), 2100);
    QCOMPARE(s.dirtyCount(), 0);
    // The second run needs a single pull, because it goes on from the stored cursor and does not
    // read the first ten pages again.
    QCOMPARE(s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("pull")), 11);
    QCOMPARE(runTask(s.library.store().syncState()), std::optional<QString>(QStringLiteral("11.0")));
}

void TestCloudSync::failuresKeepWhatWasDone()
{
    Setup s;
    s.library.insert(makeSource("cloud-pl1", "Account"),
                     {makeChannel("a", "A", "G", "live", "cloud-pl1"), makeChannel("b", "B", "G", "live", "cloud-pl1")});
    runTask(s.library.store().favorite(QStringLiteral("a"), true));

    // A failed push leaves every change pending and pulls nothing.
    s.cloud.failNext(QStringLiteral("sync-data:push"), 500, QStringLiteral("unavailable"));
    QCOMPARE(failureOf(SyncEngine(s.client, s.library.store()).run(kToken)), QStringLiteral("unavailable"));
    QCOMPARE(s.dirtyCount(), 1);
    // The push comes first and its failure ends the pass, so the account's older records cannot
    // overwrite changes that have not been sent.
    QCOMPARE(s.cloud.requestCount(QStringLiteral("sync-data"), QStringLiteral("pull")), 0);

    // A pull that fails on its second page keeps the first page applied and its cursor stored;
    // the push before it went out and its changes are gone.
    HttpTestResponse page = HttpTestResponse::text(
        R"({"favorites":[{"playlist_id":"pl1","item_type":"live","item_ref":"b","deleted":false,"updated_ms":5}],)"
        R"("progress":[],"next_since":"p1","has_more":true})",
        "application/json");
    // The two prepared answers are used up in order: the first pull gets this page, whose has_more
    // asks for another, and the second pull gets the 401.
    s.cloud.replyNext(QStringLiteral("sync-data:pull"), page);
    s.cloud.failNext(QStringLiteral("sync-data:pull"), 401, QStringLiteral("unauthorized"));
    QCOMPARE(failureOf(SyncEngine(s.client, s.library.store()).run(kToken)), QStringLiteral("unauthorized"));
    // The push had succeeded before the pull failed, so its change is not kept for a second
    // sending.
    QCOMPARE(s.dirtyCount(), 0);
    QCOMPARE(s.cloud.pushedFavorites().size(), 1);
    QVERIFY(s.entry("b").favorite);
    // The cursor is stored exactly as the page gave it, and page by page: waiting for the end of
    // the pass would have lost it here.
    QCOMPARE(runTask(s.library.store().syncState()), std::optional<QString>(QStringLiteral("p1")));
    const auto calls = s.cloud.calls();
    // The last request is the refused one, and it already carried the first page's cursor.
    QCOMPARE(stringMember(calls.last().body, "since"), std::optional<QString>(QStringLiteral("p1")));
}

void TestCloudSync::failureReason_data()
{
    QTest::addColumn<QString>("kind");  // "http", "format", "iptv", "coded" or "other"
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    // For bad_status the number decides the reason. The http rows further down have status 0, and
    // there the code decides.
    QTest::newRow("401") << "http" << "bad_status" << 401 << "denied";
    QTest::newRow("403") << "http" << "bad_status" << 403 << "denied";
    QTest::newRow("404") << "http" << "bad_status" << 404 << "missing";
    QTest::newRow("410") << "http" << "bad_status" << 410 << "missing";
    QTest::newRow("500") << "http" << "bad_status" << 500 << "unavailable";
    QTest::newRow("429") << "http" << "bad_status" << 429 << "unavailable";
    QTest::newRow("connection failed") << "http" << "connection_failed" << 0 << "network";
    QTest::newRow("connect time-out") << "http" << "connect_timeout" << 0 << "network";
    QTest::newRow("receive time-out") << "http" << "receive_timeout" << 0 << "network";
    QTest::newRow("send time-out") << "http" << "send_timeout" << 0 << "network";
    // A failed TLS handshake or an unreadable response counts as unavailable, not as network,
    // which is kept for failed connections and time-outs.
    QTest::newRow("tls") << "http" << "tls_failed" << 0 << "unavailable";
    QTest::newRow("bad response") << "http" << "bad_response" << 0 << "unavailable";
    QTest::newRow("empty") << "format" << "empty_playlist" << 0 << "empty";
    QTest::newRow("too large") << "format" << "too_large" << 0 << "limit";
    QTest::newRow("too many") << "format" << "too_many_channels" << 0 << "limit";
    QTest::newRow("line limit") << "iptv" << "playlist_line_limit" << 0 << "limit";
    // The same codes serve as row names; addRow takes a printf-style format, hence the "%s".
    for (const char* c : {"invalid_url", "invalid_playlist", "invalid_provider_response", "bad_redirect",
                          "redirect_downgrade", "too_many_redirects"})
        QTest::addRow("%s", c) << "iptv" << c << 0 << "invalid";
    // The same code in another exception type gives the same reason, so the code matters here and
    // not the class that carries it.
    QTest::newRow("redirect as format error") << "format" << "bad_redirect" << 0 << "invalid";
    // A code that belongs to no other group ends up as unavailable, and so does an exception
    // without a code in the next row.
    QTest::newRow("other code") << "coded" << "invalid_source_config" << 0 << "unavailable";
    QTest::newRow("not coded") << "other" << "" << 0 << "unavailable";
}

void TestCloudSync::failureReason()
{
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(int, status);
    QFETCH(QString, reason);
    // An exception pointer can hold unrelated types, so one function can judge them all.
    // make_exception_ptr keeps the static type of its argument, which is why each branch builds
    // its own concrete exception.
    std::exception_ptr failure;
    if (kind == "http")
        failure = std::make_exception_ptr(HttpError(code, status));
    else if (kind == "format")
        failure = std::make_exception_ptr(FormatError(code));
    else if (kind == "iptv")
        failure = std::make_exception_ptr(IptvException(code));
    else if (kind == "coded")
        failure = std::make_exception_ptr(CodedError(code));
    else
        failure = std::make_exception_ptr(std::runtime_error("boom"));
    QCOMPARE(reasonName(playlistFailureReason(failure)), reason);
}

namespace {

// Three entries in two groups; the tests that expect 3 ids after an import depend on this number.
const QByteArray kM3u = "#EXTM3U\n#EXTINF:-1 group-title=\"News\",One\nhttp://127.0.0.1/1.ts\n"
                        "#EXTINF:-1 group-title=\"News\",Two\nhttp://127.0.0.1/2.ts\n"
                        "#EXTINF:-1 group-title=\"Kids\",Three\nhttp://127.0.0.1/3.ts\n";

// Plays a provider with one valid account, u and p. Other credentials get a 401, the live list has
// two streams, and any other action, or none, is answered with an empty array.
void serveXtream(FakeCloudService& cloud)
{
    cloud.http().handle("/player_api.php", [](const HttpTestRequest& r) {
        // Without a question mark indexOf gives -1 and the whole target is parsed as the query; it
        // then holds no user name and ends in the 401.
        const QUrlQuery query(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
        if (query.queryItemValue("username") != "u" || query.queryItemValue("password") != "p")
            return HttpTestResponse::withStatus(401);
        if (query.queryItemValue("action") == "get_live_streams")
            return HttpTestResponse::text(R"([{"stream_id":1,"name":"X One"},{"stream_id":2,"name":"X Two"}])",
                                          "application/json");
        return HttpTestResponse::text("[]", "application/json");
    });
}

// Fetches the configuration through the client, so the playlists set on the service also pass
// through its transport and parsing before they are applied.
DeviceConfig configOf(CloudClient& client)
{
    return runTask(client.deviceConfig(kToken));
}

}  // namespace

void TestCloudSync::configImportsAndRecordsFailures()
{
    Setup s;
    serveXtream(s.cloud);
    s.cloud.http().route("/a.m3u", HttpTestResponse::text(kM3u));
    s.cloud.http().route("/gone.m3u", HttpTestResponse::withStatus(410));
    s.cloud.http().route("/broken.m3u", HttpTestResponse::withStatus(500));
    s.cloud.http().route("/empty.m3u", HttpTestResponse::text("#EXTM3U\n"));
    // One line of more than 1.1 million bytes in an otherwise well-formed list, so its length is
    // the only thing that can make the import fail.
    QByteArray longLine = "#EXTM3U\n#EXTINF:-1," + QByteArray(1'100'000, 'x') + "\nhttp://127.0.0.1/x.ts\n";
    s.cloud.http().route("/long.m3u", HttpTestResponse::text(longLine));
    // Content of earlier refreshes: a failed import keeps it; a malformed entry keeps its playlist.
    s.library.insert(makeSource("cloud-gone", "Gone"), {makeChannel("g1", "Old", "G", "live", "cloud-gone")});
    s.library.insert(makeSource("cloud-bad", "Bad"), {makeChannel("b1", "Kept", "G", "live", "cloud-bad")});
    // The mark would be lost if the malformed entry caused its source to be removed, so it shows
    // below that b1 was left alone.
    runTask(s.library.store().favorite(QStringLiteral("b1"), true));
    s.library.insert(makeSource("cloud-old", "Old"), {makeChannel("o1", "Old", "G", "live", "cloud-old")});
    s.library.insert(makeSource("local", "Local"), {makeChannel("l1", "L", "G", "live", "local")});

    // The order counts: the progress numbers and the failure list are both expected to follow it.
    s.cloud.setPlaylists({
        FakeCloudService::m3uPlaylist("a", "A list", s.cloud.url("/a.m3u")),
        Json{{"playlist", {{"id", "nourl"}, {"name", "No url"}, {"type", "m3u"}}}, {"source", {{"epg", "x"}}}},
        FakeCloudService::m3uPlaylist("gone", "Gone", s.cloud.url("/gone.m3u")),
        FakeCloudService::m3uPlaylist("broken", "Broken", s.cloud.url("/broken.m3u")),
        FakeCloudService::xtreamPlaylist("x", "Provider", s.cloud.url("/"), "u", "p"),
        Json{{"playlist", {{"id", "bad"}, {"name", "Bad"}}}},  // no type, no source
        Json{{"playlist", {{"id", "ftp"}, {"name", "Ftp"}, {"type", "ftp"}}}, {"source", {{"url", "ftp://x"}}}},
        FakeCloudService::m3uPlaylist("empty", "Empty", s.cloud.url("/empty.m3u")),
        FakeCloudService::m3uPlaylist("long", "Long", s.cloud.url("/long.m3u")),
        FakeCloudService::xtreamPlaylist("xdenied", "Denied", s.cloud.url("/"), "u", "wrong"),
    });
    QList<SyncProgress> progress;
    const SyncResult result = runTask(applyDeviceConfig(configOf(s.client), s.library.store(), [] { return true; },
                                                        [&](const SyncProgress& p) { progress.append(p); }));

    // Two playlists imported, eight failed and one source removed: cloud-old, which the
    // configuration no longer names.
    QCOMPARE(result.toString(), QStringLiteral("SyncResult(2/8/1)"));
    // Imported ids carry the "cloud-" prefix of the local source, while a failure below keeps the
    // account's bare playlist id.
    QCOMPARE(result.importedIds, (QSet<QString>{"cloud-a", "cloud-x"}));
    QStringList failures;
    for (const PlaylistFailure& f : result.failures)
        failures << f.playlistId + ":" + reasonName(f.reason);
    // The parser reports an over-long line as a malformed playlist; the provider client reports a
    // refused account as the provider being unavailable.
    QCOMPARE(failures, (QStringList{"nourl:invalid", "gone:missing", "broken:unavailable", "bad:invalid", "ftp:invalid",
                                    "empty:empty", "long:invalid", "xdenied:unavailable"}));
    // The text form gives the reason and leaves the playlist id out.
    QCOMPARE(result.failures[1].toString(), QStringLiteral("PlaylistFailure(missing)"));

    // Every playlist started with a report of 0 items, in order.
    QList<int> started;
    // Reports with a larger item count come from an import under way; only the 0 marks a start.
    for (const SyncProgress& p : progress) {
        QCOMPARE(p.total, 10);
        if (p.items == 0)
            started << p.index;
    }
    // Numbering starts at 1 and includes the playlists that cannot be imported, so the index
    // always reaches the total.
    QCOMPARE(started, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    QCOMPARE(progress.first(), (SyncProgress{"A list", 1, 10, 0}));

    QCOMPARE(s.library.ids({.limit = 10, .sourceId = QStringLiteral("cloud-a")}).size(), 3);
    QCOMPARE(s.library.ids({.limit = 10, .sourceId = QStringLiteral("cloud-x")}).size(), 2);
    QCOMPARE(s.library.ids({.sourceId = QStringLiteral("cloud-gone")}), QStringList{"g1"});
    // Removal depends on the configuration, not on the outcome: old is unlisted and goes, while
    // gone is listed, failed and keeps g1.
    QCOMPARE(s.library.ids({.sourceId = QStringLiteral("cloud-old")}), QStringList());
    QCOMPARE(s.library.ids({.sourceId = QStringLiteral("local")}), QStringList{"l1"});
    QVERIFY(s.entry("b1").favorite);
    const QList<Source> sources = runTask(s.library.store().sources());
    QStringList ids;
    for (const Source& src : sources)
        ids << src.id;
    ids.sort();
    // A playlist that failed without earlier content leaves no source behind, so cloud-broken or
    // cloud-empty must not appear. Sorting keeps the check independent of the order the store
    // returns.
    QCOMPARE(ids, (QStringList{"cloud-a", "cloud-bad", "cloud-gone", "cloud-x", "local"}));
}

void TestCloudSync::targetedRefreshAndRemoval()
{
    Setup s;
    s.cloud.http().route("/abc.m3u", HttpTestResponse::text(kM3u));
    s.cloud.http().route("/def.m3u", HttpTestResponse::text(kM3u));
    s.library.insert(makeSource("cloud-def", "Def"), {makeChannel("d1", "D", "G", "live", "cloud-def")});
    s.library.insert(makeSource("cloud-zzz", "Zzz"), {makeChannel("z1", "Z", "G", "live", "cloud-zzz")});
    s.library.insert(makeSource("local", "Local"), {makeChannel("l1", "L", "G", "live", "local")});
    s.cloud.setPlaylists({FakeCloudService::m3uPlaylist("abc", "Abc", s.cloud.url("/abc.m3u")),
                          FakeCloudService::m3uPlaylist("def", "Def", s.cloud.url("/def.m3u"))});

    // The target in another letter case imports only that playlist, under the configuration's spelling.
    const SyncResult result = runTask(applyDeviceConfig(configOf(s.client), s.library.store(), {}, {},
                                                        QStringLiteral("ABC")));
    // One import, no failure, one removal: cloud-zzz goes although the target was abc, since a
    // targeted refresh still clears out unlisted account sources.
    QCOMPARE(result.toString(), QStringLiteral("SyncResult(1/0/1)"));
    QCOMPARE(result.importedIds, QSet<QString>{"cloud-abc"});
    QCOMPARE(s.cloud.http().requestCount("/abc.m3u"), 1);
    QCOMPARE(s.cloud.http().requestCount("/def.m3u"), 0);
    // def is listed but not the target, so it is neither downloaded nor removed and keeps its old
    // channel.
    QCOMPARE(s.library.ids({.sourceId = QStringLiteral("cloud-def")}), QStringList{"d1"});
    QCOMPARE(s.library.ids({.sourceId = QStringLiteral("cloud-zzz")}), QStringList());

    // An empty configuration removes every account playlist and nothing else.
    s.cloud.setPlaylists({});
    const SyncResult emptied = runTask(applyDeviceConfig(configOf(s.client), s.library.store(), {}, {}));
    // The two removed are cloud-abc, imported a moment ago, and cloud-def. Nothing failed, because
    // an empty list is a valid configuration.
    QCOMPARE(emptied.toString(), QStringLiteral("SyncResult(0/0/2)"));
    const QList<Source> sources = runTask(s.library.store().sources());
    QCOMPARE(sources.size(), 1);
    QCOMPARE(sources[0].id, QStringLiteral("local"));
    // Checks the channel table itself, since removing only the source rows would leave their
    // channels behind.
    QCOMPARE(s.library.scalar(QStringLiteral("SELECT COUNT(*) FROM channels WHERE source_id LIKE 'cloud-%'")), 0);
}

void TestCloudSync::supersededRefreshRecordsNothing()
{
    Setup s;
    HttpTestResponse slow = HttpTestResponse::text(kM3u);
    // Keeps the first download open for 300 ms, so that the refresh can be superseded in the
    // middle of it.
    slow.delayBeforeHeadersMs = 300;
    s.cloud.http().route("/slow.m3u", slow);
    s.cloud.http().route("/b.m3u", HttpTestResponse::text(kM3u));
    s.library.insert(makeSource("cloud-old", "Old"), {makeChannel("o1", "O", "G", "live", "cloud-old")});
    s.cloud.setPlaylists({FakeCloudService::m3uPlaylist("slow", "Slow", s.cloud.url("/slow.m3u")),
                          FakeCloudService::m3uPlaylist("b", "B", s.cloud.url("/b.m3u"))});
    // Fetched beforehand, so the only work under way later is the import.
    const DeviceConfig config = configOf(s.client);

    // Read by the callback during the import and cleared by the test; being atomic, it may be read
    // from another thread too.
    std::atomic<bool> current{true};
    QList<SyncProgress> progress;
    std::optional<SyncResult> result;
    auto apply = [&]() -> QCoro::Task<> {
        result = co_await applyDeviceConfig(config, s.library.store(), [&current] { return current.load(); },
                                            [&](const SyncProgress& p) { progress.append(p); });
    };
    auto running = apply();
    QVERIFY(waitUntil([&] { return s.cloud.http().requestCount("/slow.m3u") == 1; }));
    // Cleared only after the request has arrived; any earlier and the import might stop before it
    // downloads anything.
    current = false;
    QVERIFY(waitUntil([&] { return result.has_value(); }));
    // The interrupted playlist counts neither as imported nor as failed, and the removal step is
    // left out too: cloud-old is unlisted and would otherwise go.
    QCOMPARE(result->toString(), QStringLiteral("SyncResult(0/0/0)"));
    QVERIFY(result->failures.isEmpty());
    QCOMPARE(progress.size(), 1);  // the first playlist's start only
    QCOMPARE(s.cloud.http().requestCount("/b.m3u"), 0);
    QCOMPARE(s.library.ids({.sourceId = QStringLiteral("cloud-old")}), QStringList{"o1"});
}

void TestCloudSync::stalledServerIsANetworkFailure()
{
    // A playlist server that accepts the request and never answers: the importer's receive
    // time-out (30 s) ends the download, which the account's failure list reports as a network
    // failure; the next playlist still imports.
    Setup s;
    HttpTestResponse stalled;
    stalled.stallBeforeHeaders = true;
    s.cloud.http().route("/stalled.m3u", stalled);
    s.cloud.http().route("/a.m3u", HttpTestResponse::text(kM3u));
    s.cloud.setPlaylists({FakeCloudService::m3uPlaylist("stalled", "Stalled", s.cloud.url("/stalled.m3u")),
                          FakeCloudService::m3uPlaylist("a", "A", s.cloud.url("/a.m3u"))});
    std::optional<SyncResult> result;
    auto apply = [&]() -> QCoro::Task<> {
        // configOf runs to its end before the import is awaited, so the stalled playlist is the
        // only thing that can hold this task up.
        result = co_await applyDeviceConfig(configOf(s.client), s.library.store(), [] { return true; }, {});
    };
    auto running = apply();
    // The wait has to exceed the 30 s time-out; 45 s leaves 15 s for the failure to be recorded
    // and the second playlist to import.
    QVERIFY(waitUntil([&] { return result.has_value(); }, 45'000));
    QCOMPARE(result->toString(), QStringLiteral("SyncResult(1/1/0)"));
    QCOMPARE(result->failures.value(0).playlistId, QStringLiteral("stalled"));
    QCOMPARE(reasonName(result->failures.value(0).reason), QStringLiteral("network"));
    QCOMPARE(s.library.ids({.sourceId = QStringLiteral("cloud-a")}).size(), 3);
}

// Starts a core application without any GUI, which still provides the event loop that the network
// requests and tasks need.
QTEST_GUILESS_MAIN(TestCloudSync)
#include "tst_cloud_sync.moc"
