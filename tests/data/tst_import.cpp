/*
 * Runs playlist text and scripted Xtream replies through the importer and checks what lands in a
 * library store. Most store-backed tests import once, record the stored rows by id, import again
 * under a failure or a cancellation and compare, because a failed import must leave the earlier
 * rows as they were. Ids are compared with fixed hashes or recomputed from the identity text, so a
 * change in how identity is built shows up at once. The later tests drive the import stream
 * directly, without a store, to check order, error timing, cancellation and read-ahead. Input
 * comes from a local HTTP server, from memory or from generators that build large lists.
 */
#include "base/sha256.h"
#include "data/catchup.h"
#include "data/playlist_importer.h"
#include "sourcekit/iptv_exception.h"
#include "sourcekit/m3u_parser.h"
#include "sourcekit/memory_byte_source.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"

#include <QFile>
#include <QTest>
#include <QThread>
#include <QUrlQuery>
#include <atomic>
#include <mutex>
#include <thread>

using namespace nuvaro;
using nuvaro::test::HttpTestRequest;
using nuvaro::test::HttpTestResponse;
using nuvaro::test::HttpTestServer;

namespace {

// Golden ids: favourites and positions are synchronised by these, so they may never change.
// Each is sha256Hex of the source id, ":" and the identity text given beside it.
const char* const kIdOwn = "4bba1077db5dc6866a0193d3368558f1e456e88a2a85f16d0b99719b3b209287";   // src:chan-7
const char* const kIdNews = "20111bb4b4f25c06792e8dc7cf4571fcff683b593d2605484db9d1cf73ad52e0";  // src:news.se:News
const char* const kIdFilm = "d42bc86fc408d554b7cfa67b8035156e3525b75a8df101c057b12d14921ac276";  // src:Film:/movie/u/p/1.mp4
// src:Järnvägen – 東京:/ch%7e1/%2fdir/%C3%A9 (escapes as written, the raw letter encoded)
const char* const kIdRail = "6cc94a71d87641c636cbb41807c8d2efb24bf76c51d752efbe7bf4c2153d091a";
const char* const kIdSame = "83f9aac587a03777959f39b7fed200902aedccc23b0825800431491fcb0df07e";   // src:Same:/a/b.ts
const char* const kIdEmpty = "e44c109f9ef09877727b9afae4d5a4a9ca9bb54ae9c69d49962947cacaa77b96";  // src:Empty:/e.ts
const char* const kIdLive42 = "031b91af8ebaf625c4d6ba3df43420ca2e97556154996f70c3d41a9407fa4af1";  // acc:xtream:42
const char* const kIdVod7 = "40d7d210568de8c6f0f62a4580bb892adc5561773022ec9964fe373826b18863";    // acc:xtream:vod:7
const char* const kIdSeries9 = "2060d1c5efa2a8e5dc5956331a537c463d576b6481d6052847fe7c68703f10c4"; // acc:xtream:series:9

// A hand-made playlist of every identity rule, kind rule, headers, catch-up and a protected entry.
QByteArray fixture(const char* name)
{
    // An unreadable file gives an empty array instead of an error, so a missing fixture shows up
    // later as failed comparisons in the tests that use it.
    QFile file(test::sourcePath(QStringLiteral("tests/fixtures/import/") + QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray playlist()
{
    QFile file(test::sourcePath(QStringLiteral("tests/fixtures/import/mixed.m3u")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The default id "src" is part of the hashed identity text behind the golden ids, so a test that
// compares against them has to keep it.
Source m3uSource(const QUrl& url, const QString& id = "src")
{
    Source s;
    s.id = id;
    s.name = "Playlist";
    s.config = {{"type", "url"}, {"url", toStd(url.toString())}};
    return s;
}

// The id "acc" is hashed into the account's golden ids, and the user name and password reappear in
// the expected stream addresses, such as /live/user/pw/42.ts. Changing one of them here means
// changing those expectations too.
Source xtreamSource(const QUrl& server)
{
    Source s;
    s.id = "acc";
    s.name = "Account";
    s.config = {{"type", "xtream"}, {"server", toStd(server.toString())}, {"username", "user"}, {"password", "pw"}};
    return s;
}

// Every stored entry of a source, by id.
QMap<QString, LibraryChannel> stored(test::LibraryFixture& library, const QString& sourceId)
{
    // A QMap keeps its keys sorted, so the keys() of two snapshots can be compared directly
    // whatever order the rows come back in. The query includes adult entries and sets a limit far
    // above the largest list stored here, so that neither hides a row.
    QMap<QString, LibraryChannel> out;
    for (const LibraryChannel& c :
         library.channels(ChannelQuery{.includeAdult = true, .limit = 1000000, .sourceId = sourceId}))
        out.insert(c.id, c);
    return out;
}

// A playlist of count entries made on the fly, pulled chunk by chunk.
class GeneratedPlaylist final : public ByteSource {
public:
    // The prefix becomes part of each name and so of each id. Two generators with different
    // prefixes therefore give disjoint sets of entries, which lets a test tell old rows from new
    // ones.
    explicit GeneratedPlaylist(int count, QString prefix = "Entry") : count_(count), prefix_(std::move(prefix)) {}
    std::optional<QByteArray> next() override
    {
        // The header flag is part of the end test so that a count of 0 still yields one chunk with
        // the header line. Cancelling wins over both and ends the stream at the next call.
        if (cancelled_ || (i_ >= count_ && headerDone_))
            return std::nullopt;
        QByteArray chunk;
        if (!headerDone_) {
            chunk = "#EXTM3U\n";
            headerDone_ = true;
        }
        // At most 2,000 entries go into a chunk, and i_ carries on between calls: 5,000 entries
        // come out as 2,000, 2,000 and 1,000. Memory therefore stays small even for the lists of
        // several hundred thousand.
        for (int n = 0; n < 2000 && i_ < count_; ++n, ++i_)
            chunk += "#EXTINF:-1 group-title=\"G\"," + prefix_.toUtf8() + ' ' + QByteArray::number(i_) +
                     "\nhttp://127.0.0.1/live/" + QByteArray::number(i_) + ".ts\n";
        return chunk;
    }
    void cancel() override { cancelled_ = true; }

private:
    int count_;
    QString prefix_;
    int i_ = 0;
    bool headerDone_ = false;
    // Atomic because cancel() may come from another thread than the one inside next(). The other
    // fields are touched by next() alone once the object is built.
    std::atomic<bool> cancelled_{false};
};

// A playlist of `count` entries "Entry <i>"; every `protectedEvery`-th one (from entry 0) carries
// a licence when it is above 0; the line of entry `brokenAt` holds a malformed byte when it is not
// negative.
QByteArray generatedBody(int count, int protectedEvery = 0, int brokenAt = -1)
{
    QByteArray body = "#EXTM3U\n";
    for (int i = 0; i < count; ++i) {
        // The byte 0xFF never occurs in valid UTF-8. It is put at the end of the name, so the
        // entries before brokenAt are complete and well formed, and the fault belongs to that
        // entry's own line.
        body += "#EXTINF:-1 group-title=\"G\",Entry " + QByteArray::number(i) + (i == brokenAt ? "\xff" : "") + '\n';
        // Entry 0 is included since 0 % n is 0. With 7,001 entries and every 7th protected, 0, 7,
        // ... 7000 make 1,001 protected ones and leave 6,000.
        if (protectedEvery > 0 && i % protectedEvery == 0)
            body += "#KODIPROP:inputstream.adaptive.license_type=com.widevine.alpha\n";
        body += "http://127.0.0.1/live/" + QByteArray::number(i) + ".ts\n";
    }
    return body;
}

// The id the import gives generated entry i of source "src".
QString generatedId(int i) { return sha256Hex(QStringLiteral("src:Entry %1:/live/%1.ts").arg(i)); }

// Turns the outcome of a run into one comparable text: "none" when nothing was thrown, otherwise
// the code. HttpError has its own branch so that a status is kept, as in "bad_status:500"; a
// status of 0 adds nothing, so the code stands alone. Exceptions of other types pass through to
// the caller.
QString failureCode(const std::function<void()>& run)
{
    try {
        run();
    } catch (const HttpError& e) {
        return e.code() + (e.status() ? QStringLiteral(":%1").arg(e.status()) : QString());
    } catch (const CodedError& e) {
        return e.code();
    }
    return QStringLiteral("none");
}

// A scripted Xtream server: one reply per action, changeable while it runs.
class FakeXtream {
public:
    FakeXtream()
    {
        // The whole handler runs under the mutex, including the onRequest hook. The hook must
        // therefore not call reply() or fail(), which lock the same non-recursive mutex.
        server.handle("/player_api.php", [this](const HttpTestRequest& r) {
            // The action is read from the part of the target after the question mark: a target
            // ending in "?action=get_series" gives "get_series".
            const QUrlQuery query(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
            const QString action = query.queryItemValue("action");
            std::lock_guard lock(mutex);
            asked.append(action);
            if (onRequest)
                onRequest(action);
            const auto it = replies.find(action);
            // An action without a scripted reply answers 404. Tests use this to leave out requests
            // they do not care about, and the importer then sees a failed request and not an empty
            // list.
            return it == replies.end() ? HttpTestResponse::withStatus(404) : it->second;
        });
    }
    void reply(const QString& action, const QByteArray& json)
    {
        // The lock lets a test swap a reply while the server is running; a request sees either the
        // old reply or the new one, never half of each.
        std::lock_guard lock(mutex);
        replies[action] = HttpTestResponse::text(json, "application/json");
    }
    void fail(const QString& action, int status = 500)
    {
        std::lock_guard lock(mutex);
        replies[action] = HttpTestResponse::withStatus(status);
    }
    QUrl url() const { return server.url("/"); }

    HttpTestServer server;
    std::mutex mutex;
    std::map<QString, HttpTestResponse> replies;
    QStringList asked;
    // Called with the action name after it is recorded and before the reply is chosen, so a test
    // can change its own state at a known point of the import.
    std::function<void(const QString&)> onRequest;
};

// Covers three shapes of category: a text id, no id at all, and a number as id. Entries refer to
// "1" and 2 by these values, while the middle one has nothing an entry could match.
const char* const kLiveCategories = R"([{"category_id":"1","category_name":"News"},{"category_name":"no id"},{"category_id":2,"category_name":"Sport"}])";
// Read during static initialisation, before main() and so before the application object exists.
// The helper it calls must work without one.
const QByteArray kLiveStreams = fixture("live_streams.json");
const char* const kVodCategories = R"([{"category_id":"10","category_name":"Films"}])";
const QByteArray kVodStreams = fixture("vod_streams.json");
const QByteArray kSeries = fixture("series.json");

}  // namespace

// Qt Test runs the slots in the order they are declared and calls a slot ending in _data first to
// fill the rows of the test of the same name. Tests that need a store create their own
// LibraryFixture, so no rows carry over from one test to the next.
class TestImport : public QObject {
    Q_OBJECT
private slots:
    void identities_data();
    void identities();
    void mediaKinds_data();
    void mediaKinds();
    void m3uImport();
    void failuresKeepTheLibrary_data();
    void failuresKeepTheLibrary();
    void tooManyEntries();
    void progress_data();
    void progress();
    void pickedFile();
    void cancelledMidwayKeepsTheLibrary();
    void xtreamImport();
    void xtreamFailuresKeepKinds();
    void xtreamCancelled();
    void xtreamLongListKeepsOrderAndFirstPoster();
    void configurationErrors_data();
    void configurationErrors();
    void streamKeepsOrderAndIds();
    void streamFailsAfterTheEntriesBefore_data();
    void streamFailsAfterTheEntriesBefore();
    void streamStoppedMidway_data();
    void streamStoppedMidway();
    void longHeaderLine();
    void readAheadBoundedByBytes();
};

// The rows go from the strongest identity to the weakest: an own id, then guide id with name, then
// name with path. The first row also sets a guide id and an address, to show that an own id makes
// both irrelevant.
void TestImport::identities_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<std::optional<QString>>("tvgId");
    QTest::addColumn<QString>("nuvaroId");
    QTest::addColumn<QString>("id");
    // A typed empty optional is needed because Qt Test matches the type of a streamed value
    // against its column; std::nullopt has a type of its own and would not fit the column.
    const std::optional<QString> none;
    QTest::newRow("own id") << "Own Id" << "http://a.example/own.ts" << std::optional<QString>("ignored") << "chan-7"
                            << kIdOwn;
    // The host differs from the one the playlist fixture uses for the same entry, yet the golden
    // id is the same. With a guide id, the address takes no part.
    QTest::newRow("guide id and name") << "News" << "http://other.example/x.ts" << std::optional<QString>("news.se") << ""
                                       << kIdNews;
    // Port and query are dropped before hashing, so a renewed token does not give the film a new
    // id. The hashed text is src:Film:/movie/u/p/1.mp4.
    QTest::newRow("name and path") << "Film" << "http://a.example:8080/movie/u/p/1.mp4?token=x" << none << "" << kIdFilm;
    QTest::newRow("non-ascii, escapes as written") << QString::fromUtf8("Järnvägen – 東京")
                                                   << QString::fromUtf8("http://b.example/ch%7e1/%2fdir/é") << none << ""
                                                   << kIdRail;
    QTest::newRow("host, port and query take no part") << "Same" << "https://H2.example:99/a/b.ts?x=1#f" << none << ""
                                                       << kIdSame;
    // An empty guide id counts as absent. Otherwise the identity would be an empty guide id and
    // the name, and entries that share a name would collapse into one.
    QTest::newRow("empty guide id") << "Empty" << "http://c.example/e.ts" << std::optional<QString>("") << "" << kIdEmpty;
}

void TestImport::identities()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(std::optional<QString>, tvgId);
    QFETCH(QString, nuvaroId);
    QFETCH(QString, id);
    TextMap attributes;
    // The attribute is left out when the row gives none, so these rows test a missing own id and
    // not an empty one.
    if (!nuvaroId.isEmpty())
        attributes.set("nuvaro-id", nuvaroId);
    const Channel channel(name, Channel::CheckedAddress{address}, tvgId, std::nullopt, std::nullopt, attributes);
    QCOMPARE(PlaylistImporter::libraryChannel("src", channel).id, id);
}

// The kind is settled by the first rule that matches: a known kind attribute, then the first path
// segment, then a marker in the group name, then "live". Several rows carry contradicting hints on
// purpose, to pin this order.
void TestImport::mediaKinds_data()
{
    QTest::addColumn<QString>("kindAttribute");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("kind");
    QTest::newRow("attribute first") << "series" << "http://h/movie/1.mp4" << "" << "series";
    QTest::newRow("unknown attribute falls through") << "film" << "http://h/movie/1.mp4" << "" << "vod";
    // The path decides although the group says [series], and the segment is matched without regard
    // to case.
    QTest::newRow("movie segment") << "" << "http://h/MOVIE/u/p/1.mp4" << "News [series]" << "vod";
    // The double slash yields an empty segment, which is skipped, so "series" still counts as the
    // first one.
    QTest::newRow("series segment") << "" << "http://h//series/u/p/1.mkv" << "" << "series";
    QTest::newRow("live segment") << "" << "http://h/live/1.ts" << "Films [VOD]" << "live";
    // Here "movie" is the second segment after "tv", so it has no say, and with no group either
    // the entry falls back to "live".
    QTest::newRow("only the first segment counts") << "" << "http://h/tv/movie/1.ts" << "" << "live";
    QTest::newRow("series group anywhere") << "" << "http://h/a.ts" << "Top [SeRiEs] list" << "series";
    QTest::newRow("vod group") << "" << "http://h/a.ts" << "[Vod] Films" << "vod";
    // Both markers are present and [vod] comes first in the text, yet the result is "series": the
    // order of the checks decides, not the position in the name.
    QTest::newRow("series before vod") << "" << "http://h/a.ts" << "[vod][series]" << "series";
    QTest::newRow("default live") << "" << "http://h/a.ts" << "" << "live";
}

void TestImport::mediaKinds()
{
    QFETCH(QString, kindAttribute);
    QFETCH(QString, address);
    QFETCH(QString, group);
    QFETCH(QString, kind);
    TextMap attributes;
    if (!kindAttribute.isEmpty())
        attributes.set("nuvaro-kind", kindAttribute);
    const Channel channel("x", Channel::CheckedAddress{address}, std::nullopt, std::nullopt,
                          group.isEmpty() ? std::nullopt : std::optional<QString>(group), attributes);
    QCOMPARE(PlaylistImporter::mediaKind(channel), kind);
}

void TestImport::m3uImport()
{
    test::LibraryFixture library;
    HttpTestServer server;
    server.route("/list.m3u", HttpTestResponse::text(playlist()));
    PlaylistImporter importer(&library.store());
    QList<int> progress;
    test::runTask(importer.import(m3uSource(server.url("/list.m3u")),
                                  {.onProgress = [&](int n) { progress.append(n); }}));
    // The protected entry is neither stored nor counted; the two "Same" entries count twice.
    QCOMPARE(progress, QList<int>({8}));

    // Eight entries were counted but seven are stored, because the two "Same" entries share an id
    // and the later one replaces the earlier. The progress number is therefore entries read and
    // kept, not rows in the store.
    const QMap<QString, LibraryChannel> entries = stored(library, "src");
    QCOMPARE(entries.size(), 7);
    for (const char* id : {kIdOwn, kIdNews, kIdFilm, kIdRail, kIdSame, kIdEmpty})
        QVERIFY2(entries.contains(id), id);

    const LibraryChannel& news = entries[kIdNews];
    QCOMPARE(news.name, QStringLiteral("News"));
    QCOMPARE(news.group, QStringLiteral("Nordic"));
    QCOMPARE(news.url, QStringLiteral("http://a.example:8080/live/u/p/100.ts"));
    QCOMPARE(news.tvg, std::optional<QString>("news.se"));
    QCOMPARE(news.logo, std::optional<QString>("http://img.example/news.png"));
    QCOMPARE(news.kind, QStringLiteral("live"));
    QCOMPARE(news.headers, (HeaderMap{{"User-Agent", "Box/1"}, {"Referer", "http://ref.example/"}}));
    // The catch-up details are compared as exact text, so key order and spacing of the JSON after
    // "catchup:" are part of the check.
    QCOMPARE(news.ref, std::optional<QString>(R"(catchup:{"d":3,"m":"default","s":"?utc={utc}"})"));

    const LibraryChannel& film = entries[kIdFilm];
    QCOMPARE(film.kind, QStringLiteral("vod"));
    QCOMPARE(film.group, QString());
    QCOMPARE(film.metadata.plot(), std::optional<QString>("A film."));
    QCOMPARE(film.metadata.year(), std::optional<int>(2021));
    QCOMPARE(film.metadata.rating(), std::optional<double>(7.5));
    QVERIFY(!film.ref && film.headers.isEmpty());

    QCOMPARE(entries[kIdRail].kind, QStringLiteral("vod"));
    QCOMPARE(entries[kIdOwn].kind, QStringLiteral("live"));
    // One id for the same name and path on two hosts: the later entry's values.
    QCOMPARE(entries[kIdSame].group, QStringLiteral("Later"));
    // The query stays in the stored address, which is needed for playing, although it takes no
    // part in the id.
    QCOMPARE(entries[kIdSame].url, QStringLiteral("https://h2.example:99/a/b.ts?x=1"));
    // This entry has no golden constant, so its id is computed from the identity text. It is the
    // seventh row beside the six looked up above.
    QCOMPARE(entries[sha256Hex(QStringLiteral("src:Show:/show/1.mkv"))].kind, QStringLiteral("series"));

    // The source itself is stored with the entries.
    const QList<Source> sources = test::runTask(library.store().sources());
    // The test never adds a source to the store itself, so this single row can only come from the
    // import.
    QCOMPARE(sources.size(), 1);
    QVERIFY(sources[0].config == m3uSource(server.url("/list.m3u")).config);
}

void TestImport::failuresKeepTheLibrary_data()
{
    QTest::addColumn<HttpTestResponse>("response");
    // A good entry precedes the malformed bytes, so the import has already read something usable
    // when it fails and must still discard it.
    QTest::addColumn<QString>("code");
    QTest::newRow("broken body") << HttpTestResponse::text("#EXTM3U\n#EXTINF:-1,A\nhttp://x.example/a.ts\n\xff\xfe\n")
                                 << "invalid_playlist";
    QTest::newRow("server error") << HttpTestResponse::withStatus(500) << "bad_status:500";
    // The reply stops after 300 bytes. A body that ends early must count as a failure: taken as a
    // complete short list, it would remove the entries that come after the cut.
    QTest::newRow("cut off") << [] {
        HttpTestResponse r = HttpTestResponse::text(playlist());
        r.dropAfterBytes = 300;
        return r;
    }() << "invalid_playlist";
    // The list is well formed, but its one entry is dropped as protected. Nothing is left to
    // store, and this must be an error, since a success would empty the source.
    QTest::newRow("only protected entries")
        << HttpTestResponse::text("#EXTM3U\n#EXTINF:-1,P\n#KODIPROP:inputstream.adaptive.license_key=x\nhttp://d.example/p.mpd\n")
        << "empty_playlist";
    QTest::newRow("redirect without location") << HttpTestResponse::withStatus(302) << "bad_redirect";
}

// A good import comes first, and then the same address answers with the failing response. Rows,
// addresses and the source's own name must all stay as the first import left them.
void TestImport::failuresKeepTheLibrary()
{
    QFETCH(HttpTestResponse, response);
    QFETCH(QString, code);
    test::LibraryFixture library;
    HttpTestServer server;
    server.route("/list.m3u", HttpTestResponse::text(playlist()));
    PlaylistImporter importer(&library.store());
    test::runTask(importer.import(m3uSource(server.url("/list.m3u"))));
    const QMap<QString, LibraryChannel> before = stored(library, "src");

    server.route("/list.m3u", response);
    // The new name shows whether the source row is written together with the entries: had the
    // failing import saved it early, the final check would find "Renamed".
    Source renamed = m3uSource(server.url("/list.m3u"));
    renamed.name = "Renamed";
    QCOMPARE(failureCode([&] { test::runTask(importer.import(renamed)); }), code);
    const QMap<QString, LibraryChannel> after = stored(library, "src");
    QCOMPARE(after.keys(), before.keys());
    for (const QString& id : before.keys())
        QCOMPARE(after[id].url, before[id].url);
    // value(0) gives a default Source when the list is empty, so a lost source fails the
    // comparison instead of reading past the end.
    QCOMPARE(test::runTask(library.store().sources()).value(0).name, QStringLiteral("Playlist"));
}

void TestImport::tooManyEntries()
{
    test::LibraryFixture library;
    PlaylistImporter importer(&library.store());
    Source source = m3uSource(QUrl("http://127.0.0.1/unused.m3u"));
    // With a byte source handed in, the content comes from it and the address in the config is not
    // fetched. This keeps the test off the network.
    test::runTask(importer.import(source, {.file = std::make_unique<MemoryByteSource>(playlist())}));
    const QStringList before = stored(library, "src").keys();

    int lastProgress = 0;
    QCOMPARE(failureCode([&] {
                 test::runTask(importer.import(source, {.file = std::make_unique<GeneratedPlaylist>(500001),
                                                        .onProgress = [&](int n) { lastProgress = n; }}));
             }),
             QStringLiteral("too_many_channels"));
    QCOMPARE(stored(library, "src").keys(), before);
    // Progress comes every 2,500 entries, and 497,500 is 199 times that. The import thus has to
    // run nearly to the limit before failing, while a missing report at 500,000 itself is
    // tolerated.
    QVERIFY(lastProgress >= 497500);
}

// A call is expected at every multiple of 2,500 and one more at the end with the total. The final
// call is not suppressed when the total is itself a multiple, so 2,500 entries report 2500 twice;
// 2,499 entries give the final call alone.
void TestImport::progress_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QList<int>>("calls");
    QTest::newRow("2,500") << 2500 << QList<int>({2500, 2500});
    QTest::newRow("5,001") << 5001 << QList<int>({2500, 5000, 5001});
    QTest::newRow("2,499") << 2499 << QList<int>({2499});
}

void TestImport::progress()
{
    QFETCH(int, entries);
    QFETCH(QList<int>, calls);
    test::LibraryFixture library;
    PlaylistImporter importer(&library.store());
    QList<int> seen;
    bool onThisThread = true;
    // The callback has to run on the thread that started the import, so that callers may touch
    // their own state in it without locking. Results are gathered in a flag and checked after the
    // import has returned.
    QThread* const thread = QThread::currentThread();
    test::runTask(importer.import(m3uSource(QUrl("http://127.0.0.1/unused.m3u")),
                                  {.file = std::make_unique<GeneratedPlaylist>(entries), .onProgress = [&](int n) {
                                       seen.append(n);
                                       onThisThread = onThisThread && QThread::currentThread() == thread;
                                   }}));
    QCOMPARE(seen, calls);
    QVERIFY(onThisThread);
    QCOMPARE(library.scalar("SELECT count(*) FROM channels"), entries);
}

void TestImport::pickedFile()
{
    test::LibraryFixture library;
    PlaylistImporter importer(&library.store());
    Source source;
    source.id = "src";
    source.name = "Picked";
    source.config = {{"type", "file"}};
    // The small second argument makes the source hand out tiny pieces, so lines and multi-byte
    // characters are split between reads and the parser has to join them. It is unrelated to the
    // seven rows expected below.
    test::runTask(importer.import(source, {.file = std::make_unique<MemoryByteSource>(playlist(), 7)}));
    QCOMPARE(stored(library, "src").size(), 7);
}

void TestImport::cancelledMidwayKeepsTheLibrary()
{
    test::LibraryFixture library;
    PlaylistImporter importer(&library.store());
    const Source source = m3uSource(QUrl("http://127.0.0.1/unused.m3u"));
    test::runTask(importer.import(source, {.file = std::make_unique<GeneratedPlaylist>(300, "Old")}));

    // Still wanted for the first 1,000 questions, asked from whichever thread.
    std::atomic<int> asked{0};
    // Question 1,001 and all later ones answer no, and the counter is atomic because they may come
    // from different threads. The import of 5,000 entries must ask more than 1,000 times for this
    // to take effect; one that asked less often would finish and give "none".
    const auto isCurrent = [&asked] { return ++asked <= 1000; };
    QCOMPARE(failureCode([&] {
                 test::runTask(importer.import(source, {.file = std::make_unique<GeneratedPlaylist>(5000, "New"),
                                                        .isCurrent = isCurrent}));
             }),
             QStringLiteral("cancelled_import"));
    const QMap<QString, LibraryChannel> entries = stored(library, "src");
    QCOMPARE(entries.size(), 300);
    QVERIFY(entries.first().name.startsWith("Old"));
}

// Imports all three kinds in one run, with one category request failing. Each object in the
// replies stands for one rule about ids, names, groups, addresses or pictures, so the stream ids
// in the checks below are tied to the fixture files.
void TestImport::xtreamImport()
{
    test::LibraryFixture library;
    FakeXtream xtream;
    xtream.reply("get_live_categories", kLiveCategories);
    xtream.reply("get_live_streams", kLiveStreams);
    xtream.reply("get_vod_categories", kVodCategories);
    xtream.reply("get_vod_streams", kVodStreams);
    // Failed categories must not fail the import: the series are still stored, only without a
    // group.
    xtream.fail("get_series_categories", 404);
    xtream.reply("get_series", kSeries);
    PlaylistImporter importer(&library.store());
    QList<int> progress;
    test::runTask(importer.import(xtreamSource(xtream.url()), {.onProgress = [&](int n) { progress.append(n); }}));
    // The lists are asked for in a fixed order, categories before the entries that refer to them.
    // The list is read without the mutex because the import has returned and no request is
    // running.
    QCOMPARE(xtream.asked, QStringList({"get_live_categories", "get_live_streams", "get_vod_categories", "get_vod_streams",
                                        "get_series_categories", "get_series"}));

    const QMap<QString, LibraryChannel> e = stored(library, "acc");
    // Live: 42, 43, 45 (12a has letters, 44.0 is no whole-number id); films: 7, 8, 11, 12, 14, 15 (13 has no
    // name); series: 9, 10, 16.
    QCOMPARE(e.size(), 12);
    QCOMPARE(progress, QList<int>({12}));
    const auto id = [](const QString& identity) { return sha256Hex(QStringLiteral("acc:") + identity); };

    const LibraryChannel& news = e[kIdLive42];
    QCOMPARE(news.name, QStringLiteral("News HD"));
    QCOMPARE(news.group, QStringLiteral("News"));
    QCOMPARE(news.kind, QStringLiteral("live"));
    QCOMPARE(news.tvg, std::optional<QString>("news.se"));
    // The address is built from the server, the kind, the credentials and the stream id. Films
    // follow the same pattern under /movie/, with an extension that can differ from film to film,
    // as in 7.mkv.
    QCOMPARE(news.url, xtream.server.url("/live/user/pw/42.ts").toString());
    QCOMPARE(news.ref, std::optional<QString>(R"(catchup:{"d":5})"));
    QVERIFY(news.metadata.isEmpty());
    const LibraryChannel& unnamed = e[id("xtream:43")];
    QCOMPARE(unnamed.name, QString());
    QCOMPARE(unnamed.group, QStringLiteral("Sport"));  // a numeric category id
    QCOMPARE(unnamed.tvg, std::nullopt);                // null is absent, not "null"
    QCOMPARE(unnamed.logo, std::nullopt);
    QVERIFY(!unnamed.ref);
    QCOMPARE(e[id("xtream:45")].group, QString());

    const LibraryChannel& dune = e[kIdVod7];
    QCOMPARE(dune.kind, QStringLiteral("vod"));
    QCOMPARE(dune.group, QStringLiteral("Films"));
    QCOMPARE(dune.url, xtream.server.url("/movie/user/pw/7.mkv").toString());
    // A film keeps its bare stream id here, whereas a live entry uses the same field for its
    // catch-up details. Code that reads the field has to look at the kind or the prefix first.
    QCOMPARE(dune.ref, std::optional<QString>("7"));
    QCOMPARE(dune.metadata.plot(), std::optional<QString>("Sand."));
    QCOMPARE(dune.metadata.rating(), std::optional<double>(8.1));
    QCOMPARE(dune.metadata.poster(), std::optional<QString>("http://img.example/dune.jpg"));
    QCOMPARE(e[id("xtream:vod:8")].url, xtream.server.url("/movie/user/pw/8.mp4").toString());
    QCOMPARE(e[id("xtream:vod:8")].group, QString());
    QCOMPARE(e[id("xtream:vod:11")].url, xtream.server.url("/movie/user/pw/11.m3u8").toString());
    QCOMPARE(e[id("xtream:vod:12")].url, xtream.server.url("/movie/user/pw/12.mp4").toString());
    // A null icon counts as absent, so the cover is the picture.
    QCOMPARE(e[id("xtream:vod:14")].logo, std::optional<QString>("http://img.example/cover.jpg"));
    // A film never borrows from a series with the same title.
    QCOMPARE(e[id("xtream:vod:15")].logo, std::nullopt);

    const LibraryChannel& show = e[kIdSeries9];
    QCOMPARE(show.kind, QStringLiteral("series"));
    // A series is stored as a folder with an internal address instead of a stream, and its
    // provider id is kept in ref.
    QCOMPARE(show.url, QStringLiteral("nuvaro://series/9"));
    QCOMPARE(show.ref, std::optional<QString>("9"));
    QCOMPARE(show.group, QString());  // the series categories failed
    QVERIFY(show.isSeriesFolder());
    // Same kind, key and year: the picture is borrowed.
    QCOMPARE(e[id("xtream:series:10")].logo, std::optional<QString>("http://img.example/show.jpg"));
    // The borrowed picture goes into the logo alone; the metadata still says that the provider
    // gave no poster for this entry.
    QCOMPARE(e[id("xtream:series:10")].metadata.poster(), std::nullopt);
    // A series never borrows from a film.
    QCOMPARE(e[id("xtream:series:16")].logo, std::nullopt);
}

// Live, films and series are replaced separately. A kind whose list fails or yields nothing keeps
// its stored rows while the others are updated, but a failing live list fails the whole import.
void TestImport::xtreamFailuresKeepKinds()
{
    test::LibraryFixture library;
    FakeXtream xtream;
    xtream.reply("get_live_categories", kLiveCategories);
    xtream.reply("get_live_streams", kLiveStreams);
    xtream.reply("get_vod_categories", kVodCategories);
    xtream.reply("get_vod_streams", kVodStreams);
    xtream.reply("get_series_categories", "[]");
    xtream.reply("get_series", kSeries);
    PlaylistImporter importer(&library.store());
    test::runTask(importer.import(xtreamSource(xtream.url())));
    const auto id = [](const QString& identity) { return sha256Hex(QStringLiteral("acc:") + identity); };

    // Live categories and the film list fail; live and series lists shrink; old films stay.
    xtream.fail("get_live_categories");
    xtream.reply("get_live_streams", R"([{"stream_id":42,"name":"News HD","category_id":"1"}])");
    xtream.fail("get_vod_streams");
    xtream.reply("get_series", "[{\"series_id\":9,\"name\":\"The Show (2020)\"}]");
    test::runTask(importer.import(xtreamSource(xtream.url())));
    QMap<QString, LibraryChannel> e = stored(library, "acc");
    // One live entry from the shortened list, the six films kept from the first import because
    // their list failed, and one series from the shortened list.
    QCOMPARE(e.size(), 1 + 6 + 1);
    // The entry names category "1", but the category request failed, so the group becomes empty;
    // the group stored earlier is not carried over.
    QCOMPARE(e[kIdLive42].group, QString());
    QVERIFY(e.contains(kIdVod7) && e.contains(id("xtream:vod:15")));
    QVERIFY(e.contains(kIdSeries9) && !e.contains(id("xtream:series:10")));

    // A series list whose objects all fail to make entries keeps the stored series too.
    xtream.reply("get_vod_streams", R"([{"stream_id":7,"name":"Dune"}])");
    // The first object has an id that is not a number and the second an empty name, so the list is
    // valid JSON but yields no entries. It is then treated like a failed list, and series 9 stays.
    xtream.reply("get_series", R"([{"series_id":"x","name":"Bad"},{"series_id":5,"name":""}])");
    test::runTask(importer.import(xtreamSource(xtream.url())));
    e = stored(library, "acc");
    QCOMPARE(e.size(), 3);
    QVERIFY(e.contains(kIdLive42) && e.contains(kIdVod7) && e.contains(kIdSeries9));

    // The live list failing fails the import.
    xtream.reply("get_live_streams", R"({"error":"no"})");
    // The reply is valid JSON but an object where a list is expected. For live entries that is
    // fatal, and the three rows stored before must survive.
    QCOMPARE(failureCode([&] { test::runTask(importer.import(xtreamSource(xtream.url()))); }),
             QStringLiteral("invalid_provider_response"));
    QCOMPARE(stored(library, "acc").size(), 3);
}

void TestImport::xtreamCancelled()
{
    test::LibraryFixture library;
    FakeXtream xtream;
    xtream.reply("get_live_categories", "[]");
    xtream.reply("get_live_streams", kLiveStreams);
    xtream.reply("get_vod_categories", "[]");
    xtream.reply("get_vod_streams", kVodStreams);
    xtream.reply("get_series_categories", "[]");
    xtream.reply("get_series", kSeries);
    PlaylistImporter importer(&library.store());
    test::runTask(importer.import(xtreamSource(xtream.url())));
    const QStringList before = stored(library, "acc").keys();

    // No longer wanted once the film list has been asked for.
    std::atomic<bool> current{true};
    // The hook runs while the server handles the request, not in the test's own flow, which is why
    // the flag is atomic. It drops after the live list has been fetched, so the import already
    // holds new data when it is cancelled.
    xtream.onRequest = [&current](const QString& action) {
        if (action == QLatin1String("get_vod_streams"))
            current = false;
    };
    // If the live part were written before the cancellation is noticed, this one-entry list would
    // replace the stored live rows and the keys would differ.
    xtream.reply("get_live_streams", R"([{"stream_id":1,"name":"Only"}])");
    QCOMPARE(failureCode([&] {
                 test::runTask(importer.import(xtreamSource(xtream.url()), {.isCurrent = [&current] { return current.load(); }}));
             }),
             QStringLiteral("cancelled_import"));
    QCOMPARE(stored(library, "acc").keys(), before);
}

void TestImport::xtreamLongListKeepsOrderAndFirstPoster()
{
    // A film list long enough to be converted in several runs, with the objects that matter
    // spread across them.
    std::vector<QByteArray> films;
    // The numbers are padded to six digits so that sorting the names as text gives the list order,
    // which the query on stored rows below depends on. Stream ids run from 1000 to 20999.
    for (int i = 0; i < 20000; ++i)
        films.push_back(QStringLiteral(R"j({"stream_id":%1,"name":"Film %2"})j")
                            .arg(1000 + i)
                            .arg(i, 6, 10, QLatin1Char('0'))
                            .toUtf8());
    const std::vector<std::pair<size_t, QByteArray>> special = {
        {3, R"j({"stream_id":900001,"name":"Alpha Title (2001)","stream_icon":"http://img.example/a1.jpg"})j"},
        {10, R"j({"stream_id":900005,"name":"Beta Story (1999)"})j"},
        {20, R"j({"stream_id":777777,"name":"Twice early"})j"},
        {15000, R"j({"stream_id":900002,"name":"Alpha Title (2001)","stream_icon":"http://img.example/a2.jpg"})j"},
        {16000, R"j({"stream_id":900006,"name":"Beta Story (1999)","stream_icon":"http://img.example/b1.jpg"})j"},
        {17000, R"j({"stream_id":900007,"name":"Beta Story (1999)","cover":"http://img.example/b2.jpg"})j"},
        {18000, R"j({"stream_id":900003,"name":"Alpha Title (2001)","stream_icon":null})j"},
        {19000, R"j({"stream_id":900004,"name":"Alpha Title"})j"},
        {19990, R"j({"stream_id":777777,"name":"Twice late"})j"},
    };
    // Inserting from the back leaves the earlier positions unmoved, so each number counts the
    // plain films in front of that object. The one given as 10 ends up at index 11, because the
    // one at 3 is inserted afterwards and shifts it.
    for (auto it = special.rbegin(); it != special.rend(); ++it)
        films.insert(films.begin() + qsizetype(it->first), it->second);
    QByteArray list = "[";
    for (size_t i = 0; i < films.size(); ++i)
        list += (i ? "," : "") + films[i];
    list += "]";

    test::LibraryFixture library;
    FakeXtream xtream;
    // An empty live list is accepted, unlike a failed one. The categories and the series have no
    // scripted reply and answer 404, which the import tolerates.
    xtream.reply("get_live_streams", "[]");
    xtream.reply("get_vod_streams", list);
    PlaylistImporter importer(&library.store());
    test::runTask(importer.import(xtreamSource(xtream.url())));

    const QMap<QString, LibraryChannel> e = stored(library, "acc");
    // Nine special objects were added, but two share the stream id 777777, which leaves eight rows
    // beside the 20,000 plain films.
    QCOMPARE(e.size(), 20000 + 8);
    const auto film = [&e](int streamId) { return e.value(sha256Hex("acc:xtream:vod:" + QString::number(streamId))); };
    // The entries reach the store in list order: the later of two equal ids wins, and the
    // stored rows follow the list.
    QCOMPARE(film(777777).name, QStringLiteral("Twice late"));
    // Compares each film name with the one stored just before it and counts the pairs that go
    // backwards. The first row has no predecessor, and a comparison with NULL does not count.
    QCOMPARE(library.scalar("SELECT count(*) FROM (SELECT name, lag(name) OVER (ORDER BY rowid) prev FROM channels "
                            "WHERE name LIKE 'Film %') WHERE prev > name"),
             0);
    QCOMPARE(film(1000).name, QStringLiteral("Film 000000"));
    QCOMPARE(film(20999).name, QStringLiteral("Film 019999"));
    // Each title keeps the first picture in list order, wherever the entry that borrows it lies.
    QCOMPARE(film(900001).logo, std::optional<QString>("http://img.example/a1.jpg"));
    QCOMPARE(film(900002).logo, std::optional<QString>("http://img.example/a2.jpg"));
    // Both a1 and a2 belong to this title; the entry takes a1, the earlier one in the list,
    // although a2 lies nearer. The entry below, which has no year in its name, gets the same
    // picture.
    QCOMPARE(film(900003).logo, std::optional<QString>("http://img.example/a1.jpg"));
    QCOMPARE(film(900004).logo, std::optional<QString>("http://img.example/a1.jpg"));
    // This film stands near the front and its picture comes from an entry some 16,000 places
    // later. Borrowing can therefore not be finished run by run; the whole list has to be known
    // first.
    QCOMPARE(film(900005).logo, std::optional<QString>("http://img.example/b1.jpg"));
    QCOMPARE(film(900007).logo, std::optional<QString>("http://img.example/b2.jpg"));
    QCOMPARE(film(1500).logo, std::nullopt);
}

// The codes separate the causes: a missing key or one of the wrong type is invalid_source_config,
// an empty user name is missing_credentials, and an address that cannot be used is invalid_url or
// invalid_server. Rows without a "type" are read as plain playlist addresses.
void TestImport::configurationErrors_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("code");
    QTest::newRow("no address") << R"({"type":"url"})" << "invalid_source_config";
    QTest::newRow("address not text") << R"({"url":5})" << "invalid_source_config";
    QTest::newRow("address not web") << R"({"type":"url","url":"file:///etc/passwd"})" << "invalid_url";
    QTest::newRow("address with user") << R"({"url":"http://a:b@127.0.0.1/x.m3u"})" << "invalid_url";
    QTest::newRow("no password") << R"({"type":"xtream","server":"http://127.0.0.1:1","username":"u"})"
                                 << "invalid_source_config";
    QTest::newRow("null user") << R"({"type":"xtream","server":"http://127.0.0.1:1","username":null,"password":"p"})"
                               << "invalid_source_config";
    QTest::newRow("server with query") << R"({"type":"xtream","server":"http://127.0.0.1:1/?a","username":"u","password":"p"})"
                                       << "invalid_server";
    QTest::newRow("empty user") << R"({"type":"xtream","server":"http://127.0.0.1:1","username":"","password":"p"})"
                                << "missing_credentials";
    QTest::newRow("bad server") << R"({"type":"xtream","server":"nowhere","username":"u","password":"p"})" << "invalid_url";
}

void TestImport::configurationErrors()
{
    QFETCH(QString, config);
    QFETCH(QString, code);
    test::LibraryFixture library;
    PlaylistImporter importer(&library.store());
    Source source;
    source.id = "src";
    // The result is dereferenced unchecked, so the config text in every row has to be valid JSON;
    // what is wrong with it must lie in its content.
    source.config = *parseJson(config.toUtf8());
    QCOMPARE(failureCode([&] { test::runTask(importer.import(source)); }), code);
}

// The entries come out of the parallel mapping in stream order, each mapped from its own entry,
// protected ones dropped before they are counted.
void TestImport::streamKeepsOrderAndIds()
{
    const int total = 7001;
    QList<int> counts;
    ImportStream stream("src", M3uParser().parse(std::make_unique<MemoryByteSource>(generatedBody(total, 7), 4096)), {},
                        [&counts](int n) { counts.append(n); });
    int kept = 0;
    for (int i = 0; i < total; ++i) {
        if (i % 7 == 0)
            continue;
        const std::optional<LibraryChannel> entry = stream.next();
        QVERIFY2(entry, qPrintable(QString::number(i)));
        QCOMPARE(entry->id, generatedId(i));
        QCOMPARE(entry->name, QStringLiteral("Entry %1").arg(i));
        QCOMPARE(entry->url, QStringLiteral("http://127.0.0.1/live/%1.ts").arg(i));
        QCOMPARE(entry->sourceId, QStringLiteral("src"));
        ++kept;
    }
    // Asked twice because the end has to be stable: a call after the end gives nothing again and
    // must not wait for more input or start over.
    QVERIFY(!stream.next());
    QVERIFY(!stream.next());
    QCOMPARE(kept, 6000);
    QCOMPARE(stream.count(), kept);
    // The stream reports the multiples of 2,500 and nothing at its end, so there is no 6000 here.
    // The closing report seen in the progress test is added by the import around it.
    QCOMPARE(counts, QList<int>({2500, 5000}));
}

void TestImport::streamFailsAfterTheEntriesBefore_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("protectedEvery");
    QTest::addColumn<int>("brokenAt");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("handedOut");
    QTest::addColumn<QString>("code");
    const int max = PlaylistImporter::maxEntries;
    // Entries 0 to 3000 precede the broken one, so exactly 3,001 must come out before the error
    // does.
    QTest::newRow("malformed in the middle") << 5000 << 0 << 3001 << max << 3001 << "invalid_playlist";
    // Puts the fault on the first entry of the second run, the edge where an error could be raised
    // one run too early or be lost between two runs.
    QTest::newRow("malformed after a whole run") << 5000 << 0 << ImportStream::runEntries << max
                                                 << ImportStream::runEntries << "invalid_playlist";
    QTest::newRow("malformed first entry") << 5000 << 0 << 0 << max << 0 << "invalid_playlist";
    // Of the 3,001 entries before the fault, 0, 3, ... 3000 are protected. Those are 1,001, which
    // leaves 2,000 handed out.
    QTest::newRow("malformed after protected ones") << 5000 << 3 << 3001 << max << 2000 << "invalid_playlist";
    QTest::newRow("past a lower limit") << 5000 << 0 << -1 << 2999 << 2999 << "too_many_channels";
    QTest::newRow("limit of whole runs") << 5000 << 0 << -1 << 4 * ImportStream::runEntries
                                         << 4 * ImportStream::runEntries << "too_many_channels";
    // Half of the 5,000 entries are protected, so 2,500 count. The limit of 2,000 is reached by
    // counted entries; with protected ones included, the error would come after 1,000.
    QTest::newRow("protected ones not counted") << 5000 << 2 << -1 << 2000 << 2000 << "too_many_channels";
}

// A failure comes out after exactly the entries before it, and again on every later call.
void TestImport::streamFailsAfterTheEntriesBefore()
{
    QFETCH(int, entries);
    QFETCH(int, protectedEvery);
    QFETCH(int, brokenAt);
    QFETCH(int, limit);
    QFETCH(int, handedOut);
    QFETCH(QString, code);
    auto bytes = std::make_unique<MemoryByteSource>(generatedBody(entries, protectedEvery, brokenAt), 4096);
    // The stream takes ownership below, but the source has to be inspected afterwards. The pointer
    // stays usable because the stream lives until the end of the test.
    const MemoryByteSource* source = bytes.get();
    QList<int> counts;
    ImportStream stream("src", M3uParser().parse(std::move(bytes)), {}, [&counts](int n) { counts.append(n); }, limit);
    int taken = 0;
    int i = 0;
    const QString failure = failureCode([&] {
        while (std::optional<LibraryChannel> entry = stream.next()) {
            // Moves the expected index past the protected entries, which never come out. With
            // every third protected, the ids asked for are 1, 2, 4, 5, 7 and so on.
            while (protectedEvery > 0 && i % protectedEvery == 0)
                ++i;
            // Leaving early on a wrong id makes the outcome "none", so the comparison with the
            // expected code fails below.
            if (entry->id != generatedId(i++))
                return;
            ++taken;
        }
    });
    QCOMPARE(failure, code);
    QCOMPARE(taken, handedOut);
    QCOMPARE(failureCode([&] { stream.next(); }), code);
    // After a failure the source must have been told to stop, so that nothing goes on reading
    // input that no one will use.
    QVERIFY(source->isCancelled());
    // Reports follow the entries handed out, not those read ahead: 3,001 or 2,999 give one report
    // at 2,500, and 2,000 give none, although the input holds 5,000 entries.
    QCOMPARE(counts, handedOut >= 2500 ? QList<int>({2500}) : QList<int>());
}

void TestImport::streamStoppedMidway_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled while pulled") << true;
    QTest::newRow("dropped while mapping") << false;
}

// Cancelling a stream from another thread while it is pulled ends it cleanly, and dropping one
// waits for the runs still being mapped.
void TestImport::streamStoppedMidway()
{
    QFETCH(bool, cancel);
    // Far more entries than are taken in any round, so the stream is certain to be in the middle
    // of its work when it is stopped.
    const int total = 200'000;
    for (int round = 0; round < 5; ++round) {
        auto stream = std::make_unique<ImportStream>("src", M3uParser().parse(std::make_unique<GeneratedPlaylist>(total)));
        std::atomic<int> taken{0};
        std::atomic<bool> ordered{true};
        if (cancel) {
            QString failure;
            std::thread puller([&] {
                failure = failureCode([&] {
                    while (std::optional<LibraryChannel> entry = stream->next()) {
                        if (entry->id != generatedId(taken))
                            ordered = false;
                        ++taken;
                    }
                });
            });
            // Each round stops at a different point, after at least 1,000, 1,300, up to 2,200
            // entries, so that the cancellation meets the runs in different states.
            while (taken.load() < 1000 + round * 300)
                QThread::yieldCurrentThread();
            stream->cancel();
            // The thread is joined before any check: a failing check returns from the function,
            // and destroying a std::thread that is still joinable ends the program. The join also
            // makes it valid to read the failure text here.
            puller.join();
            // Cancelling is not an error at this level: next() returns nothing, as at a normal
            // end. The cancelled_import code seen in the other tests comes from the import around
            // the stream.
            QCOMPARE(failure, QStringLiteral("none"));
            QVERIFY(taken.load() < total);
            QVERIFY(!stream->next());
        } else {
            // A few hundred entries are taken and the rest is left in work, so that the reset
            // below destroys the stream while runs are still being mapped. The result of next() is
            // used unchecked because the input is far longer.
            for (; taken < 300 + round * 97; ++taken)
                if (stream->next()->id != generatedId(taken))
                    ordered = false;
        }
        QVERIFY(ordered.load());
        stream.reset();
    }
}

// A header line as long as a line may be, of 170,000 short attributes (every one of the 54,872
// three-character keys, then again from the first: later values win), reaches every entry,
// overridden in place where the entry line repeats a key, and its details are read from it;
// each entry reads the header through one shared copy.
void TestImport::longHeaderLine()
{
    static const char keyChars[] = "abcdefghijklmnopqrstuvwxyz0123456789_-";
    constexpr int keys = 38 * 38 * 38;
    // Writes the index in base 38 with the lowest digit first: 0 gives "aaa", 1 gives "baa" and 38
    // gives "aba". From 54,872 on the keys repeat from "aaa".
    auto key = [](int i) {
        i %= keys;
        const char bytes[] = {keyChars[i % 38], keyChars[(i / 38) % 38], keyChars[i / (38 * 38)]};
        return QByteArray(bytes, 3);
    };
    QByteArray header = "#EXTM3U";
    const int count = 170'000;
    // The value is the number of the pass through the keys. Three full passes cover 164,616
    // attributes, and the remaining 5,384 overwrite the first keys with 3, while the later keys
    // keep 2. The checks on the next key and on the last key rely on this.
    for (int i = 0; i < count; ++i)
        header += ' ' + key(i) + '=' + QByteArray::number(i / keys);
    header += " plot=\"Told by the header\" genre=Drama\n";
    // Each attribute takes six bytes, so the line is a little over 1,020,000 bytes long. Should
    // the limit ever be set below that, this check fails first and points to the cause.
    QVERIFY(header.size() < M3uParser::lineLimit);
    QByteArray body = header;
    const int entries = 40;
    for (int i = 0; i < entries; ++i)
        body += "#EXTINF:-1 " + key(i) + "=own genre=\"Own " + QByteArray::number(i) + "\",Entry " + QByteArray::number(i)
            + "\nhttp://127.0.0.1/live/" + QByteArray::number(i) + ".ts\n";

    std::shared_ptr<const TextMap> shared;
    auto channels = M3uParser().parse(std::make_unique<MemoryByteSource>(body, 64 * 1024));
    for (int i = 0; i < entries; ++i) {
        const std::optional<Channel> channel = channels->next();
        QVERIFY(channel);
        const TextMap& attributes = channel->attributes();
        // The size stays at the 54,872 keys plus plot and genre: the entry's two attributes
        // replace header values and add no keys of their own.
        QCOMPARE(attributes.size(), qsizetype(keys + 2));
        QCOMPARE(attributes.value(QString::fromLatin1(key(i))), QStringLiteral("own"));
        QCOMPARE(attributes.value(QString::fromLatin1(key(i + 1))), QStringLiteral("3"));
        QCOMPARE(attributes.value(QString::fromLatin1(key(keys - 1))), QStringLiteral("2"));
        QCOMPARE(attributes.value(QStringLiteral("genre")), QStringLiteral("Own %1").arg(i));
        // The entry's own value stands in the header key's place.
        int at = 0;
        for (const auto& [k, v] : attributes) {
            if (at == i) {
                QCOMPARE(k, QString::fromLatin1(key(i)));
                QCOMPARE(v, QStringLiteral("own"));
                break;
            }
            ++at;
        }
        QVERIFY(attributes.base());
        // Compares the address of the header map and not its content, so a copy made per entry
        // would fail. Holding on to the previous map also prevents a freed address from being
        // reused by a new one and passing for the same.
        if (shared)
            QCOMPARE(attributes.base().get(), shared.get());
        shared = attributes.base();

        const LibraryChannel mapped = PlaylistImporter::libraryChannel("src", *channel);
        // The plot exists in the header alone, while the genre is given in both places. One is
        // thus inherited and the other overridden, in the mapped entry as well as in the
        // attributes.
        QCOMPARE(mapped.metadata.plot(), std::optional<QString>(QStringLiteral("Told by the header")));
        QCOMPARE(mapped.metadata.genre(), std::optional<QString>(QStringLiteral("Own %1").arg(i)));
        QCOMPARE(mapped.id, generatedId(i));
    }
    QVERIFY(!channels->next());
}

// Entries that hold a lot are read ahead by bytes, not only by count; they still come out whole
// and in order.
void TestImport::readAheadBoundedByBytes()
{
    // Makes entries whose counted size is huge while the memory used stays small, since a QString
    // shares its text between copies. The atomic counter lets the test see how far the stream has
    // read while reading goes on.
    class BigEntries final : public PullSource<Channel> {
    public:
        std::optional<Channel> next() override
        {
            if (pulled >= 3000)
                return std::nullopt;
            const int i = pulled++;
            // One shared text: counted as its size by every entry, held once in memory.
            return Channel(QStringLiteral("Entry %1").arg(i), QUrl(QStringLiteral("http://127.0.0.1/live/%1.ts").arg(i)),
                           std::nullopt, std::nullopt, std::nullopt, TextMap{{QStringLiteral("plot"), text}});
        }
        void cancel() override {}
        const QString text = QString(1 << 20, QLatin1Char('p'));
        std::atomic<int> pulled{0};
    };
    auto source = std::make_unique<BigEntries>();
    BigEntries* big = source.get();
    ImportStream stream("src", std::move(source));
    // A QString holds two bytes per character, so an entry counts as 2 MiB. The check in the loop
    // leaves out the i + 1 entries already handed out and one more that may exceed the budget:
    // with 10 read at entry 0, eight entries or 16 MiB have to fit.
    const qint64 entryBytes = 2 * big->text.size();
    for (int i = 0; i < 3000; ++i) {
        const std::optional<LibraryChannel> entry = stream.next();
        QVERIFY(entry);
        QCOMPARE(entry->id, generatedId(i));
        // Mapping cuts the plot to 5,000 characters, so the large text weighs on what waits to be
        // mapped and not on the finished entries.
        QCOMPARE(entry->metadata.plot()->size(), 5000);
        // What was read beyond the entries handed out fits the budget (a run takes one at least).
        QVERIFY2(qint64(big->pulled - i - 2) * entryBytes <= ImportStream::bytesInFlight,
                 qPrintable(QStringLiteral("%1 read at entry %2").arg(big->pulled.load()).arg(i)));
    }
    QVERIFY(!stream.next());
}

// Provides a main() with a QCoreApplication and no GUI, so the tests run without a display. The
// moc include after it is needed because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
