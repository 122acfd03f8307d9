// Cloud link figures against the fake cloud service on 127.0.0.1: one favourites-and-positions
// sync pass into a large library, a long run of idle command polls, and the application of a
// configuration that assigns two large playlists.

#include "bench.h"

#include "base/async.h"

#include "cloud/cloud_client.h"
#include "cloud/command_poller.h"
#include "cloud/device_config.h"
#include "cloud/sync_engine.h"
#include "data/sql.h"
#include "support/fake_cloud_service.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

using namespace nuvaro;
using namespace nuvaro::bench;
using nuvaro::test::FakeCloudService;
using nuvaro::test::HttpTestResponse;
using nuvaro::test::LibraryFixture;
using nuvaro::test::runTask;

namespace {

const QString kToken = QStringLiteral("bench-token");
const QString kPlaylist = QStringLiteral("9b2f3c1e-5a6d-4e7f-8a9b-0c1d2e3f4a5b");

int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size()); }

// Runs the event loop for a moment (connections closing, threads ending).
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Brings the shared worker pool to its full size: its threads stay for 30 s once started, each
// with the descriptor of its event dispatcher, and must not count as left over by the work
// measured after this.
void warmWorkerPool()
{
    const int threads = qMax(4, QThread::idealThreadCount());
    auto started = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < threads; ++i) {
        postToWorker([started, threads] {
            started->fetch_add(1);
            QDeadlineTimer limit(5'000);
            while (started->load() < threads && !limit.hasExpired())
                QThread::msleep(1);
        });
    }
    QDeadlineTimer limit(10'000);
    while (started->load() < threads && !limit.hasExpired())
        QThread::msleep(1);
    settle(50);
}


// One sync pass: 2,000 pending favourite changes pushed in 10 passes of 200, then 10 pages of 500
// account records (250 favourites and 250 positions each) pulled and applied, in a library of
// 100,000 account-playlist entries.
int sync2k(const Options& o)
{
    LibraryFixture library;
    const QString sourceId = QStringLiteral("cloud-") + kPlaylist;
    const QList<LibraryChannel> entries = nuvaro::test::generatedEntries(100'000, sourceId);
    library.insert(nuvaro::test::makeSource(sourceId, QStringLiteral("Account")), entries);
    library.store().database().runBlocking([](SqlConnection& c) {
        c.exec("INSERT INTO sync_dirty(channel_id,kind,changed_ms) SELECT id,'fav',rowid FROM channels "
               "ORDER BY rowid LIMIT 2000");
    });

    FakeCloudService cloud;
    cloud.addDevice(kToken, QStringLiteral("bench-device"));
    cloud.setPageSize(250);
    for (int i = 0; i < 2500; ++i) {
        const std::string favRef = entries[10'000 + i].id.toStdString();
        const std::string posRef = entries[20'000 + i].id.toStdString();
        cloud.addFavorite({{"playlist_id", kPlaylist.toStdString()}, {"item_type", "live"}, {"item_ref", favRef},
                           {"deleted", false}, {"updated_ms", 1000 + i}});
        cloud.addProgress({{"playlist_id", kPlaylist.toStdString()}, {"item_type", "vod"}, {"item_ref", posRef},
                           {"position_ms", 60'000 + i}, {"duration_ms", 3'600'000}, {"updated_ms", 1000 + i}});
    }
    CloudClient client(cloud.baseAddress());

    const double start = nowSeconds();
    runTask(SyncEngine(client, library.store()).run(kToken));
    const double seconds = nowSeconds() - start;

    const qint64 left = library.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_dirty"));
    const qint64 favourites = library.scalar(QStringLiteral("SELECT COUNT(*) FROM channels WHERE favorite=1"));
    if (cloud.pushedFavorites().size() != 2000 || left != 0 || cloud.requestCount("sync-data", "pull") != 10 ||
        favourites != 2500) {
        std::fprintf(stderr, "bench: pushed %lld, left %lld, pulled %d pages, %lld favourites\n",
                     static_cast<long long>(cloud.pushedFavorites().size()), static_cast<long long>(left),
                     cloud.requestCount("sync-data", "pull"), static_cast<long long>(favourites));
        return 1;
    }
    report(o.caseName, QStringLiteral("time"), seconds, QStringLiteral("s"));
    return 0;
}

// The fake service of the idle-poll case in a process of its own (nuvaro-bench cloud-idle-polls
// --serve), so that the figures are the polling side's alone: the service's threads and records
// grow with every request. It prints its base address, serves until its input closes, then
// prints the number of command polls it answered.
int serveIdlePolls()
{
    FakeCloudService cloud;
    cloud.addDevice(kToken, QStringLiteral("bench-device"));
    cloud.setLongPollMs(0);
    std::printf("%s\n", qPrintable(cloud.baseAddress()));
    std::fflush(stdout);
    char buffer[256];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    std::printf("%d\n", cloud.requestCount("send-command", "poll"));
    std::fflush(stdout);
    return 0;
}

// 1,000 command polls that the service answers at once with no command, the pause between polls
// faked: what the poller leaves behind in memory and descriptors.
int idlePolls(const Options& o)
{
    if (o.extra.contains(QStringLiteral("--serve")))
        return serveIdlePolls();
    constexpr int kWarmUp = 50;
    constexpr int kPolls = 1000;
    QProcess service;
    service.start(QCoreApplication::applicationFilePath(), {o.caseName, QStringLiteral("--serve")});
    if (!service.waitForStarted(10'000) || !service.waitForReadyRead(10'000)) {
        std::fprintf(stderr, "bench: the fake service did not start\n");
        return 1;
    }
    const QString base = QString::fromUtf8(service.readLine().trimmed());
    warmWorkerPool();
    auto client = std::make_shared<CloudClient>(base);

    int pauses = 0;
    qint64 rssBefore = 0;
    int fdsBefore = 0;
    CommandPoller* running = nullptr;
    auto pause = [&](qint64) -> QCoro::Task<> {
        ++pauses;
        if (pauses == kWarmUp) {
            rssBefore = currentRss();
            fdsBefore = openDescriptors();
        }
        if (pauses == kWarmUp + kPolls && running)
            running->stop();
        co_return;
    };
    auto handler = [](RemoteCommand) -> QCoro::Task<bool> { co_return false; };
    CommandPoller poller(client, kToken, handler, [] {}, [] {}, CommandPoller::kPauseMs, pause);
    running = &poller;

    const double start = nowSeconds();
    runTask(poller.run());
    const double seconds = nowSeconds() - start;
    settle(200);
    const qint64 rssGrowth = currentRss() - rssBefore;
    const int fdsLeft = openDescriptors() - fdsBefore;

    service.closeWriteChannel();
    service.waitForFinished(10'000);
    const int polled = service.readAll().trimmed().toInt();
    if (polled != kWarmUp + kPolls) {
        std::fprintf(stderr, "bench: %d polls\n", polled);
        return 1;
    }
    report(o.caseName, QStringLiteral("rss-growth"), double(std::max<qint64>(0, rssGrowth)) / 1048576.0, QStringLiteral("MB"));
    report(o.caseName, QStringLiteral("fds-left"), double(std::max(0, fdsLeft)), QStringLiteral("count"));
    report(o.caseName, QStringLiteral("polls-per-second"), kPolls / seconds, QStringLiteral("1/s"));
    return 0;
}

QByteArray generatedPlaylist(int entries, int salt)
{
    QByteArray out = "#EXTM3U\n";
    out.reserve(qsizetype(entries) * 150);
    for (int i = 0; i < entries; ++i) {
        const int g = i % 300;
        const QByteArray n = QByteArray::number(i);
        const QByteArray kind = g % 10 < 6 ? "live" : "movie";
        out += "#EXTINF:-1 tvg-id=\"tvg." + QByteArray::number(i % 4000) + "\" tvg-logo=\"http://provider.example/l/" +
               QByteArray::number(i % 4000) + ".png\" group-title=\"Group " + QByteArray::number(g) + "\",Channel " +
               QByteArray::number(salt) + "-" + n + '\n';
        out += "http://provider.example:8080/" + kind + "/user/pass/" + n + ".ts\n";
    }
    return out;
}

// A configuration assigning two playlists of 50,000 entries each, both served by the fake.
int configApply2(const Options& o)
{
    LibraryFixture library;
    FakeCloudService cloud;
    cloud.addDevice(kToken, QStringLiteral("bench-device"));
    cloud.http().route("/one.m3u", HttpTestResponse::text(generatedPlaylist(50'000, 1), "audio/x-mpegurl"));
    cloud.http().route("/two.m3u", HttpTestResponse::text(generatedPlaylist(50'000, 2), "audio/x-mpegurl"));
    cloud.setPlaylists({FakeCloudService::m3uPlaylist(QStringLiteral("1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed"),
                                                      QStringLiteral("One"), cloud.url("/one.m3u")),
                        FakeCloudService::m3uPlaylist(QStringLiteral("6ec0bd7f-11c0-43da-975e-2a8ad9ebae0b"),
                                                      QStringLiteral("Two"), cloud.url("/two.m3u"))});
    CloudClient client(cloud.baseAddress());
    const DeviceConfig config = runTask(client.deviceConfig(kToken));

    const double start = nowSeconds();
    const SyncResult result = runTask(applyDeviceConfig(config, library.store(), [] { return true; }, {}));
    const double seconds = nowSeconds() - start;

    const qint64 stored = runTask(library.store().count());
    if (result.imported != 2 || result.failed != 0 || stored != 100'000) {
        std::fprintf(stderr, "bench: %s, %lld entries\n", qPrintable(result.toString()), static_cast<long long>(stored));
        return 1;
    }
    report(o.caseName, QStringLiteral("time"), seconds, QStringLiteral("s"));
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("cloud-sync-2k", sync2k);
NUVARO_BENCH_CASE("cloud-idle-polls", idlePolls);
NUVARO_BENCH_CASE("cloud-config-apply-2", configApply2);
