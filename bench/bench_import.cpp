// Playlist import figures: generated M3U playlists and an Xtream account served on 127.0.0.1,
// imported into a fresh library file with the real vault over an in-memory key store.

#include "bench.h"
#include "data/keychain_store.h"
#include "data/library_store.h"
#include "data/playlist_importer.h"
#include "support/http_test_server.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>

using namespace nuvaro;
using namespace nuvaro::bench;
using nuvaro::test::HttpTestRequest;
using nuvaro::test::HttpTestResponse;
using nuvaro::test::HttpTestServer;
using nuvaro::test::runTask;

namespace {

// Builds provider replies in memory, serves them from a local server and times PlaylistImporter as
// it stores them. Both the M3U and the Xtream case go through timedImport, which wraps the import
// in a clock, a memory peak and a Heartbeat. Replies are built before the timing starts, so
// generating them is not part of the time. The data follows from the entry's index alone, so runs
// can be compared.
const char* kWords[] = {"Action", "Drama", "Sport", "News", "Kids", "Music", "Nature", "Crime", "Comedy", "Family",
                        "Space", "History", "Travel", "Food", "Science", "Night", "Morning", "Live", "World", "City"};

// Group number g fixes both the group title and the kind, so a group never mixes kinds; of ten
// groups six are live, three movie and one series. Entry 407 has g = 7: "World Night 407", a movie
// in group "Crime 7".
QByteArray generatedPlaylist(int entries)
{
    QByteArray out = "#EXTM3U x-tvg-url=\"http://guide.example/epg.xml\"\n";
    // Room for about 190 bytes an entry up front, to avoid repeated growing and copying.
    out.reserve(qsizetype(entries) * 190);
    for (int i = 0; i < entries; ++i) {
        const int g = i % 400;
        const QByteArray name = QByteArray(kWords[(i / 7) % 20]) + ' ' + kWords[(i / 3) % 20] + ' ' + QByteArray::number(i);
        const QByteArray kind = g % 10 < 6 ? "live" : (g % 10 < 9 ? "movie" : "series");
        out += "#EXTINF:-1 tvg-id=\"tvg." + QByteArray::number(i % 5000) + "\" tvg-name=\"" + name +
               "\" tvg-logo=\"http://provider.example/logos/" + QByteArray::number(i % 5000) +
               ".png\" group-title=\"" + kWords[g % 20] + ' ' + QByteArray::number(g) + "\"," + name + '\n';
        out += "http://provider.example:8080/" + kind + "/user/pass/" + QByteArray::number(i) + ".ts\n";
    }
    return out;
}

// A given input file replaces the generated list, and the entry count is then ignored. An
// unreadable file yields an empty array, which m3uCase takes as failure.
QByteArray playlistFor(const Options& o, int entries)
{
    if (o.inputFile.isEmpty())
        return generatedPlaylist(entries);
    QFile file(o.inputFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench: cannot read the input file\n");
        return {};
    }
    return file.readAll();
}

Source m3uSource(const QUrl& url)
{
    Source s;
    s.id = QStringLiteral("bench");
    s.name = QStringLiteral("Bench");
    s.config = {{"type", "url"}, {"url", toStd(url.toString())}};
    return s;
}

// The lateness of a 5 ms timer on this thread, at most, while it runs.
class Heartbeat {
public:
    Heartbeat()
    {
        // The default coarse timer may drift by some percent on purpose, which would show up as
        // lateness here.
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = nowSeconds();
            // Zero means no tick yet: the first tick sets the reference and measures nothing.
            // After that a gap of 47 ms between ticks counts as 42 ms late.
            if (last_ > 0)
                worst_ = std::max(worst_, (now - last_) * 1000.0 - 5.0);
            last_ = now;
        });
        timer_.start();
    }
    double worstLateMs() const { return worst_; }

private:
    QTimer timer_;
    double last_ = 0;
    double worst_ = 0;
};

// Growth is in bytes, lateness in milliseconds; the callers convert bytes to MB when they report.
struct Run {
    double seconds = 0;
    qint64 peakGrowth = 0;
    double worstLateMs = 0;
};

// The heartbeat ticks only while this thread's event loop runs, so it sees the import's stalls
// through runTask. The baseline and the peak reset come first, which leaves the setup and any
// earlier import out of the peak.
Run timedImport(PlaylistImporter& importer, const Source& source)
{
    const qint64 before = currentRss();
    resetPeakRss();
    Heartbeat heartbeat;
    const double start = nowSeconds();
    runTask(importer.import(source));
    Run run;
    run.seconds = nowSeconds() - start;
    run.peakGrowth = peakRss() - before;
    run.worstLateMs = heartbeat.worstLateMs();
    return run;
}

// With refresh set, the same source is imported once untimed, so the timed run meets a library
// that already holds its entries. The stalls flag adds one more figure to the report; the lateness
// is measured either way.
int m3uCase(const Options& o, int entries, bool refresh, bool stalls)
{
    const QByteArray body = playlistFor(o, entries);
    if (body.isEmpty())
        return 1;
    HttpTestServer server;
    server.route("/list.m3u", HttpTestResponse::text(body, "audio/x-mpegurl"));
    nuvaro::test::TempDataDir dir;
    // Declared before the store, which is given its address, and so destroyed after it.
    MemoryKeychainStore keychain;
    auto store = runTask(LibraryStore::open({&keychain, nullptr}));
    PlaylistImporter importer(store.get());
    const Source source = m3uSource(server.url("/list.m3u"));
    if (refresh)
        runTask(importer.import(source));
    const Run run = timedImport(importer, source);
    // Read back from the store and reported, since an input file can hold any number of entries.
    const qint64 stored = runTask(store->count());
    if (stored <= 0) {
        std::fprintf(stderr, "bench: nothing stored\n");
        return 1;
    }
    report(o.caseName, QStringLiteral("time"), run.seconds, QStringLiteral("s"));
    report(o.caseName, QStringLiteral("entries"), double(stored), QStringLiteral("count"));
    report(o.caseName, QStringLiteral("peak-rss-growth"), double(run.peakGrowth) / 1048576.0, QStringLiteral("MB"));
    if (stalls)
        report(o.caseName, QStringLiteral("ui-stall-max"), run.worstLateMs, QStringLiteral("ms"));
    return 0;
}

// Ids are strings from "1" to the count; with 50 they cover the category ids that streams() hands
// out.
QByteArray categories(const char* word, int count)
{
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({{"category_id", std::to_string(i)}, {"category_name", std::string(word) + " " + std::to_string(i)}});
    return QByteArray::fromStdString(list.dump());
}

// Any kind other than "live" or "series" gives the film layout. Field types are mixed on purpose
// of the format: numbers, numbers as strings, and nulls, so the importer's handling of each is
// part of the run.
QByteArray streams(const char* kind, int count)
{
    const bool series = std::string_view(kind) == "series";
    const bool live = std::string_view(kind) == "live";
    std::string out = "[";
    out.reserve(size_t(count) * 400);
    for (int i = 0; i < count; ++i) {
        Json o = Json::object();
        o["num"] = i + 1;
        o["name"] = std::string(kWords[(i / 7) % 20]) + " " + kWords[(i / 3) % 20] + " " + std::to_string(i) +
                    (live ? "" : " (" + std::to_string(1980 + i % 45) + ")");
        // Numbering starts at 100000 in all three lists, so an id alone does not tell a channel
        // from a film or a series.
        o[series ? "series_id" : "stream_id"] = 100000 + i;
        if (live) {
            o["stream_type"] = "live";
            o["stream_icon"] = "http://provider.example/logos/" + std::to_string(i) + ".png";
            // Every third channel has a null guide id, starting with the first.
            o["epg_channel_id"] = i % 3 ? Json("tvg." + std::to_string(i)) : Json(nullptr);
            o["tv_archive"] = i % 4 == 0 ? 1 : 0;
            o["tv_archive_duration"] = i % 4 == 0 ? "3" : "0";
        } else if (series) {
            o["cover"] = i % 5 ? Json("http://provider.example/covers/" + std::to_string(i) + ".jpg") : Json(nullptr);
            o["plot"] = "A family saga across several decades, told in seasons of ten episodes each.";
            o["cast"] = "Actor One, Actor Two, Actor Three";
            o["genre"] = "Drama";
            o["releaseDate"] = std::to_string(1980 + i % 45) + "-01-01";
            o["rating"] = "7.4";
        } else {
            o["stream_icon"] = i % 5 ? Json("http://provider.example/posters/" + std::to_string(i) + ".jpg") : Json(nullptr);
            o["rating"] = "6.8";
            o["rating_5based"] = 3.4;
            o["added"] = "1700000000";
            o["container_extension"] = i % 7 ? "mkv" : "mp4";
        }
        o["category_id"] = std::to_string(1 + i % 50);
        // Items are written out one by one rather than collected in one large Json array. The
        // comma goes before all but the first, so a count of 0 still gives a valid "[]".
        if (i)
            out += ',';
        out += o.dump();
    }
    out += ']';
    return QByteArray::fromStdString(out);
}

int xtreamCase(const Options& o)
{
    // Declared before the server, whose handler holds a reference to it, so the map outlives the
    // server.
    std::map<QString, QByteArray> replies = {
        {"get_live_categories", categories("Live", 50)},  {"get_live_streams", streams("live", 20000)},
        {"get_vod_categories", categories("Films", 50)},  {"get_vod_streams", streams("vod", 100000)},
        {"get_series_categories", categories("Series", 50)}, {"get_series", streams("series", 10000)},
    };
    HttpTestServer server;
    server.handle("/player_api.php", [&replies](const HttpTestRequest& r) {
        // Takes the text after the question mark. Without one, indexOf gives -1 and the whole
        // target is parsed, which finds no known action.
        const QUrlQuery query(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
        const auto it = replies.find(query.queryItemValue(QStringLiteral("action")));
        // An unknown or absent action gets a 404, so the import has to manage with the six lists
        // above.
        return it == replies.end() ? HttpTestResponse::withStatus(404)
                                   : HttpTestResponse::text(it->second, "application/json");
    });
    nuvaro::test::TempDataDir dir;
    MemoryKeychainStore keychain;
    auto store = runTask(LibraryStore::open({&keychain, nullptr}));
    PlaylistImporter importer(store.get());
    Source source;
    source.id = QStringLiteral("acc");
    source.name = QStringLiteral("Account");
    source.config = {{"type", "xtream"}, {"server", toStd(server.url("/").toString())}, {"username", "user"},
                     {"password", "pass"}};
    const Run run = timedImport(importer, source);
    const qint64 stored = runTask(store->count());
    // 20,000 channels, 100,000 films and 10,000 series. An exact match is required, so entries
    // dropped or merged because of equal ids fail the case.
    if (stored != 130000) {
        std::fprintf(stderr, "bench: %lld entries stored\n", static_cast<long long>(stored));
        return 1;
    }
    report(o.caseName, QStringLiteral("time"), run.seconds, QStringLiteral("s"));
    report(o.caseName, QStringLiteral("peak-rss-growth"), double(run.peakGrowth) / 1048576.0, QStringLiteral("MB"));
    report(o.caseName, QStringLiteral("ui-stall-max"), run.worstLateMs, QStringLiteral("ms"));
    return 0;
}

}  // namespace

// The arguments after the options are the entry count, the refresh flag and the stalls flag.
NUVARO_BENCH_CASE("import-m3u-100k", [](const Options& o) { return m3uCase(o, 100000, false, false); });
NUVARO_BENCH_CASE("import-m3u-500k", [](const Options& o) { return m3uCase(o, 500000, false, true); });
NUVARO_BENCH_CASE("import-m3u-refresh-100k", [](const Options& o) { return m3uCase(o, 100000, true, false); });
NUVARO_BENCH_CASE("import-xtream-130k", xtreamCase);
