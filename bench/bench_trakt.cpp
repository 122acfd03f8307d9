// Trakt figures: scores of library titles answered from a cached trending list, and the top-ten
// row built over a loopback picture server.

#include "bench.h"

#include "data/library_store.h"
#include "data/trakt_cache.h"
#include "data/trakt_service.h"
#include "data/trakt_top.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"
#include "support/trakt_test_server.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace nuvaro;
using namespace nuvaro::bench;
using nuvaro::test::runTask;

namespace {

constexpr int kLibraryEntries = 500'000;
constexpr int kTrending = 200;
// Equals the 200 trending titles times the five name forms in libraryName, so the films cover each
// pairing of title and form once.
constexpr int kTitles = 1000;

QString trendingName(int i) { return QStringLiteral("Trending Title %1").arg(i); }

// How a playlist names a trending film: with prefixes, year tags and quality tags.
QString libraryName(int i)
{
    // The remainder picks the title and the quotient picks the form. For i = 437, t is 37 and 437
    // / 200 = 2, which gives "SE: Trending Title 37 (1997) HEVC". The year 1990 + t % 30 has to
    // match the one given to the trending list in traktMatch500k.
    const int t = i % kTrending;
    switch ((i / kTrending) % 5) {
    case 0: return QStringLiteral("EN - ") + trendingName(t) + QStringLiteral(" (%1)").arg(1990 + t % 30);
    case 1: return trendingName(t) + QStringLiteral(" [4K]");
    case 2: return QStringLiteral("SE: ") + trendingName(t) + QStringLiteral(" (%1) HEVC").arg(1990 + t % 30);
    case 3: return QStringLiteral("[PRE] ") + trendingName(t).toUpper();
    default: return trendingName(t) + QStringLiteral(" 1080p (%1)").arg(1990 + t % 30);
    }
}

// The library: kTitles films named after trending titles among generated entries.
class LibraryStream : public PullSource<LibraryChannel> {
public:
    std::optional<LibraryChannel> next() override
    {
        if (next_ >= kLibraryEntries)
            return std::nullopt;
        // The films take the first kTitles positions. The generated entries after them use other
        // group names, so a query on the group "Trending films" leaves them out even when their
        // kind is also "vod".
        const int i = next_++;
        LibraryChannel c;
        c.id = QStringLiteral("e%1").arg(i);
        c.sourceId = QStringLiteral("bench");
        c.url = QStringLiteral("http://provider.example/movie/u/p/%1.mkv").arg(i);
        if (i < kTitles) {
            c.name = libraryName(i);
            c.group = QStringLiteral("Trending films");
            c.kind = QStringLiteral("vod");
        } else {
            c.name = QStringLiteral("Channel %1").arg(i);
            c.group = QStringLiteral("Group %1").arg(i % 400);
            c.kind = i % 3 ? QStringLiteral("live") : QStringLiteral("vod");
        }
        return c;
    }
    // Moves the position to the end, so the next call of next() returns nullopt.
    void cancel() override { next_ = kLibraryEntries; }

private:
    int next_ = 0;
};

// Takes the values by copy, so sorting leaves the caller's order alone. There must be at least one
// value, since size() - 1 wraps around on an empty vector.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank: for 1000 values and p = 0.95, 0.95 * 999 + 0.5 = 949.55, so
    // index 949 of the sorted values is taken.
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

int traktMatch500k(const Options& options)
{
    QTemporaryDir support;
    // Set before the library fixture is built, so that data paths looked up from here on fall
    // inside the temporary directory.
    qputenv("XDG_DATA_HOME", support.path().toUtf8());
    nuvaro::test::LibraryFixture library;
    Source source = test::makeSource(QStringLiteral("bench"));
    runTask(library.store().replace(source, std::make_shared<LibraryStream>()));
    const QList<LibraryChannel> titles =
        runTask(library.store().channels({.group = QStringLiteral("Trending films"), .kind = QStringLiteral("vod"), .limit = kTitles}));

    test::FakeTrakt trakt;
    Json trending = Json::array();
    for (int i = 0; i < kTrending; ++i) {
        // Name and year come from the same formulas as in libraryName, which is what lets a
        // decorated library name be matched to its trending title.
        Json t = test::FakeTrakt::title(trendingName(i), 1990 + i % 30, i + 1, 7.5, 2000 + i,
                                        Json{{"fanart", "walter-r2.trakt.tv/images/movies/fanart.jpg"}});
        t["overview"] = std::string(500, 'o');
        trending.push_back(Json{{"watchers", 100}, {"movie", t}});
    }
    trakt.setTrending(QStringLiteral("movies"), trending);
    auto cache = std::make_shared<FileTraktCache>(support.filePath(QStringLiteral("trakt_cache.json")));
    TraktService service(std::make_shared<ClientTraktHttp>(QStringLiteral("bench"), trakt.baseAddress()), cache);
    // This call loads the list before any timing, so the loop below can be answered without the
    // server.
    if (runTask(service.list(TraktKind::movie)).size() != kTrending) {
        std::fprintf(stderr, "the trending list did not load\n");
        return 1;
    }
    // Taken after the list has loaded, so the later difference counts just the requests made while
    // rating.
    const int requestsBefore = trakt.total();

    std::vector<double> latencies;
    int rated = 0;
    QElapsedTimer timer;
    for (const LibraryChannel& title : titles) {
        // start() also restarts a running timer, so each sample covers one title.
        timer.start();
        rated += runTask(service.ratingFor(title)).has_value();
        latencies.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const int requests = trakt.total() - requestsBefore;
    // The latencies count as a cache figure only if all 1000 titles were found and rated without a
    // single request. This check also guarantees that percentile gets values.
    if (titles.size() != kTitles || rated != kTitles || requests != 0) {
        std::fprintf(stderr, "%d titles, %d rated, %d requests\n", int(titles.size()), rated, requests);
        return 1;
    }
    report(options.caseName, QStringLiteral("latency-p95"), percentile(latencies, 0.95), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("latency-p50"), percentile(latencies, 0.5), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("requests"), requests, QStringLiteral("count"));
    return 0;
}

// Times one forKind call that fetches its pictures over TLS from a server on localhost. The row is
// cold: the image directory is new and the service has not been asked before.
int traktTopForKind(const Options& options)
{
    constexpr int kPictures = 30;
    constexpr int kPictureBytes = 300 * 1000;
    QTemporaryDir dir;
    QString certificate, key;
    if (!test::makeTestCertificate(dir.path(), &certificate, &key)) {
        std::fprintf(stderr, "no test certificate (openssl)\n");
        return 1;
    }
    test::HttpTestServer pictures;
    if (!pictures.enableTls(certificate, key))
        return 1;
    // Names the same host as the picture addresses built below, and is set before the service and
    // the image cache are created.
    qputenv("NUVARO_TRAKT_IMAGE_DOMAIN", "localhost");
    const int port = pictures.httpsUrl().port();

    test::FakeTrakt trakt;
    Json trending = Json::array();
    for (int i = 1; i <= kPictures; ++i) {
        const QByteArray path = "/images/movies/" + QByteArray::number(i) + "/fanart.webp";
        // The body is one letter repeated, not a real picture. The letter depends on i % 26, so
        // films 1 and 27 both get 'b', though under different paths.
        QByteArray bytes(kPictureBytes, char('a' + i % 26));
        pictures.route(path, test::HttpTestResponse::text(bytes, "image/webp"));
        const std::string address = QStringLiteral("https://localhost:%1").arg(port).toStdString() + path.toStdString();
        trending.push_back(Json{{"movie", test::FakeTrakt::title(QStringLiteral("Film %1").arg(i), 2000, i, 7.0, 900,
                                                                  Json{{"fanart", Json::array({address})}})}});
    }
    trakt.setTrending(QStringLiteral("movies"), trending);
    TraktService service(std::make_shared<ClientTraktHttp>(QStringLiteral("bench"), trakt.baseAddress()));
    auto images = std::make_unique<TraktImageCache>(dir.filePath(QStringLiteral("trakt_images")));
    // The server's own certificate serves as the CA file, as no system authority vouches for it.
    // This has to happen before the cache is moved into top, after which images is null.
    images->client().setCaFile(certificate);
    TraktTop top(&service, std::move(images));

    resetPeakRss();
    // The 30 picture bodies, 9 MB together, are created before this baseline, so the growth leaves
    // out making them.
    const qint64 rssBefore = currentRss();
    const double start = nowSeconds();
    const QList<TraktTopEntry> row = runTask(top.forKind(TraktKind::movie));
    const double seconds = nowSeconds() - start;
    const qint64 growth = peakRss() - rssBefore;
    if (row.size() != TraktTop::rowLength) {
        std::fprintf(stderr, "a row of %d entries\n", int(row.size()));
        return 1;
    }
    report(options.caseName, QStringLiteral("time"), seconds, QStringLiteral("s"));
    report(options.caseName, QStringLiteral("peak-rss-growth"), growth / 1e6, QStringLiteral("MB"));
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("trakt-match-500k", traktMatch500k);
NUVARO_BENCH_CASE("trakt-top-forkind", traktTopForKind);
