// Library store figures on a generated library of 500,000 entries in 400 groups.

#include "bench.h"
#include "data/category_policy.h"
#include "data/library_store.h"
#include "platform/platform_registry.h"
#include "platform/secret_service_store.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace nuvaro;
using namespace nuvaro::bench;
using nuvaro::test::runTask;

namespace {

// Registers timed cases for the library store and for sealing and unsealing in the secret vault.
// The store cases create a temporary data folder, choose a key store, open a store and fill it
// through replace from a stream that makes entries as they are pulled. Entry contents, group names
// and kinds all follow from the entry's number, so queries can rebuild the names they ask for and
// a second import brings the same entries. A case reports its figures and returns 0, or returns 1
// when a check on its results fails.
constexpr int kEntries = 500'000;
constexpr int kGroups = 400;

const char* kWords[] = {"Action", "Drama", "Sport", "News", "Kids", "Music", "Nature", "Crime", "Comedy", "Family",
                        "Space", "History", "Travel", "Food", "Science", "Night", "Morning", "Live", "World", "City"};

QString groupName(int g)
{
    // True for 49, 99 and so on up to 399, which makes 8 of the 400 groups. Each of these numbers
    // also ends in 9, so kindOf makes them all series and the live searches don't ask for them.
    if (g % 50 == 49)
        return QStringLiteral("XXX %1").arg(g);  // a few adult groups, as real lists have
    static const char* prefixes[] = {"SE: ", "UK| ", "DE - ", "", "US: ", "NO: "};
    // Prefix and word repeat together after 60 groups, so the number at the end is what keeps
    // names distinct. Group 7 becomes "UK| Crime 7".
    return QString::fromLatin1(prefixes[g % 6]) + QString::fromLatin1(kWords[g % 20]) + QStringLiteral(" %1").arg(g);
}

QString kindOf(int g)
{
    // Of every ten groups, 0 to 5 are live, 6 to 8 are films and 9 is series. With 400 groups of
    // 1,250 entries this gives 300,000 live entries.
    const int k = g % 10;
    return k < 6 ? QStringLiteral("live") : (k < 9 ? QStringLiteral("vod") : QStringLiteral("series"));
}

LibraryChannel generated(int i, const QString& sourceId)
{
    // Neighbouring entries fall into different groups, so the entries of one group arrive
    // scattered over the whole import.
    const int g = i % kGroups;
    LibraryChannel c;
    c.id = QStringLiteral("%1-%2").arg(sourceId).arg(i);
    c.sourceId = sourceId;
    // The two words repeat over the list, while the number makes each name unique and gives the
    // rare searches something to match. Entry 100 is "Science Food 100": 100 / 7 = 14, and 100 / 3
    // = 33, which wraps to 13.
    c.name = QString::fromLatin1(kWords[(i / 7) % 20]) + QLatin1Char(' ') + QString::fromLatin1(kWords[(i / 3) % 20]) +
             QStringLiteral(" %1").arg(i);
    c.group = groupName(g);
    c.kind = kindOf(g);
    c.url = QStringLiteral("http://provider.example:8080/live/user/pass/%1.ts").arg(i);
    c.tvg = QStringLiteral("tvg.%1").arg(i % 5000);
    c.logo = QStringLiteral("http://provider.example/logos/%1.png").arg(i % 5000);
    return c;
}

// The key store: the desktop's own when a session bus is there, else one in memory.
KeychainStore* benchKeychain()
{
    // Both stores are static because callers keep the returned pointer and the registry is given
    // the address of this one.
    static platform::SecretServiceStore platformStore;
    static MemoryKeychainStore memory;
    if (QDBusConnection::sessionBus().isConnected()) {
        platform::PlatformRegistry::instance().registerService(
            QString::fromLatin1(platform::service::protectedKeyStore), &platformStore);
        // The value read is dropped; only whether the call throws matters. Any exception leads to
        // the in-memory store below, so the bench can also run without a key service.
        try {
            platformStore.read(QStringLiteral("nuvaro.bench.probe"));
            return &KeychainStore::platform();
        } catch (...) {
        }
    }
    std::fprintf(stderr, "bench: no Secret Service reachable, using an in-memory key store\n");
    return &memory;
}

// Generated entries, made as they are pulled.
class GeneratedStream : public PullSource<LibraryChannel> {
public:
    GeneratedStream(int count, QString sourceId) : count_(count), sourceId_(std::move(sourceId)) {}
    std::optional<LibraryChannel> next() override
    {
        // Once the position reaches the count, every further call returns nothing. Cancelling
        // moves the position there, so it ends the stream in the same way.
        if (next_ >= count_)
            return std::nullopt;
        return generated(next_++, sourceId_);
    }
    void cancel() override { next_ = count_; }

private:
    int count_;
    int next_ = 0;
    QString sourceId_;
};

Source benchSource(const QString& id)
{
    Source s;
    s.id = id;
    s.name = QStringLiteral("Bench");
    s.config = Json{{"type", "url"}, {"url", "http://provider.example/list.m3u"}};
    return s;
}

// Stores the generated library the way the importer does: through replace.
void generateLibrary(LibraryStore& store, int entries, const QString& sourceId = QStringLiteral("bench"))
{
    // Each call needs a new stream, since one that has been pulled to its end yields nothing more.
    // Calling this twice with the same source id replaces that source with equal entries.
    runTask(store.replace(benchSource(sourceId), std::make_shared<GeneratedStream>(entries, sourceId)));
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank: 200 values at 0.95 give 189.05 + 0.5, so index 189. The list
    // must not be empty, because size() - 1 is unsigned and would wrap. Sorting works on the
    // by-value copy and leaves the caller's order alone.
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

std::unique_ptr<LibraryStore> openStore(KeychainStore* keychain)
{
    return runTask(LibraryStore::open({keychain, nullptr}));
}

int pageCase(const Options& o)
{
    // Declared before the store so that it is destroyed after it, and the store never outlives its
    // folder.
    nuvaro::test::TempDataDir dir;
    KeychainStore* keychain = benchKeychain();
    auto store = openStore(keychain);
    generateLibrary(*store, kEntries);

    const QStringList order = [&] {
        QStringList groups;
        for (int g = 0; g < kGroups; ++g)
            groups << groupName(g);
        return groups;
    }();
    std::vector<double> groupPages, searchPages;
    // The fixed seed makes every run ask for the same groups, offsets and rare search terms.
    QRandomGenerator rng(42);
    for (int round = 0; round < 200; ++round) {
        const int g = int(rng.bounded(kGroups));
        // The kind has to be the group's own, or the two filters would exclude each other. Offsets
        // run from 0 to 900, and a group holds 1,250 entries, so even the last page asked for lies
        // within it.
        ChannelQuery q{.group = groupName(g), .kind = kindOf(g), .limit = 100, .offset = int(rng.bounded(10)) * 100};
        QElapsedTimer t;
        t.start();
        const auto page = runTask(store->channels(q));
        groupPages.push_back(double(t.nsecsElapsed()) / 1e6);
        // Guards against timing queries that find nothing. Adult categories are exempt, and only
        // first pages are checked.
        if (page.isEmpty() && q.offset == 0 && !adultCategory(*q.group)) {
            std::fprintf(stderr, "bench: an empty group page\n");
            return 1;
        }
    }
    for (int round = 0; round < 100; ++round) {
        // Searches for the first four letters of a word, such as "acti" for "Action". The 100
        // rounds use each of the 20 words five times.
        ChannelQuery q{.groupOrder = order, .kind = QStringLiteral("live"), .limit = 100,
                       .search = QString::fromLatin1(kWords[round % 20]).left(4).toLower()};
        QElapsedTimer t;
        t.start();
        runTask(store->channels(q));
        searchPages.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // Searches that only a few entries match: no group fills the page, every live entry is tested.
    std::vector<double> rarePages;
    for (int round = 0; round < 50; ++round) {
        // Gives a five-digit number from 10,000 to 99,998. The digits 12345, for instance, occur
        // in the names of entries 12345, 112345 and 123450.
        ChannelQuery q{.groupOrder = order, .kind = QStringLiteral("live"), .limit = 100,
                       .search = QString::number(10'000 + int(rng.bounded(89'999)))};
        QElapsedTimer t;
        t.start();
        runTask(store->channels(q));
        rarePages.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report(o.caseName, QStringLiteral("latency-p95"), percentile(groupPages, 0.95), QStringLiteral("ms"));
    report(o.caseName, QStringLiteral("search-latency-p95"), percentile(searchPages, 0.95), QStringLiteral("ms"));
    report(o.caseName, QStringLiteral("rare-search-latency-p95"), percentile(rarePages, 0.95), QStringLiteral("ms"));
    return 0;
}

int openCase(const Options& o)
{
    nuvaro::test::TempDataDir dir;
    KeychainStore* keychain = benchKeychain();
    {
        // The block ends the filling store's life before the timed opens begin.
        auto store = openStore(keychain);
        generateLibrary(*store, kEntries);
    }
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        auto store = openStore(keychain);
        // The count is part of the timed span, so the figure covers opening up to a first answer.
        // It also proves that all entries are still there.
        const qint64 n = runTask(store->count());
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (n != kEntries)
            return 1;
    }
    // Reports the slowest of the five rounds, not a middle value.
    report(o.caseName, QStringLiteral("time"), *std::max_element(times.begin(), times.end()), QStringLiteral("ms"));
    return 0;
}

// Times one replacement of `entries` generated entries (a first import, or with `refresh` a
// second one of the same entries).
int replaceCase(const Options& o, int entries, bool refresh)
{
    nuvaro::test::TempDataDir dir;
    KeychainStore* keychain = benchKeychain();
    auto store = openStore(keychain);
    // This first fill is not timed; it only gives the timed one something to replace.
    if (refresh)
        generateLibrary(*store, entries);
    const qint64 rssBefore = currentRss();
    resetPeakRss();
    const double start = nowSeconds();
    generateLibrary(*store, entries);
    const double seconds = nowSeconds() - start;
    // Read before the count below, so that query can't raise the peak.
    const qint64 peak = peakRss();
    // Holds for a refresh too: equal ids must replace the old entries, not add to them.
    if (runTask(store->count()) != entries)
        return 1;
    report(o.caseName, QStringLiteral("time"), seconds, QStringLiteral("s"));
    report(o.caseName, QStringLiteral("peak-rss-growth"), double(peak - rssBefore) / (1024.0 * 1024.0),
           QStringLiteral("MB"));
    return 0;
}

// Page reads and a 5 ms heartbeat on the interface thread while 500,000 entries are imported.
int readDuringCase(const Options& o)
{
    nuvaro::test::TempDataDir dir;
    KeychainStore* keychain = benchKeychain();
    auto store = openStore(keychain);

    double worstRead = 0, worstStall = 0;
    int reads = 0;
    bool done = false;
    QElapsedTimer beat;
    beat.start();
    qint64 lastBeat = beat.elapsed();
    QTimer heartbeat;
    heartbeat.setInterval(5);
    QObject::connect(&heartbeat, &QTimer::timeout, [&]() {
        const qint64 now = beat.elapsed();
        // A beat's lateness is the gap since the last one less the 5 ms interval, so a gap of 25
        // ms counts as a stall of 20 ms.
        worstStall = std::max(worstStall, double(now - lastBeat - 5));
        lastBeat = now;
    });
    heartbeat.start();

    auto reader = [&]() -> QCoro::Task<> {
        // Each loop starts its own generator with the same seed, so both phases read the same
        // sequence of groups.
        QRandomGenerator rng(7);
        while (!done) {
            co_await delay(50);
            const int g = int(rng.bounded(kGroups));
            ChannelQuery q{.group = groupName(g), .kind = kindOf(g), .limit = 100};
            QElapsedTimer t;
            t.start();
            // The query is captured by value, and the callable is a named local that stays in the
            // coroutine frame while the read is awaited.
            auto body = [&store, q]() { return store->channels(q); };
            co_await store->priority(body);
            worstRead = std::max(worstRead, double(t.nsecsElapsed()) / 1e6);
            ++reads;
        }
    };
    // A first import (one transaction at its end, which reads wait for), then a refresh of the
    // same entries (windows, with the replacement stepping aside for reads).
    double firstImportRead = 0;
    auto run = [&]() -> QCoro::Task<> {
        auto firstLoop = reader();
        co_await store->replace(benchSource("bench"), std::make_shared<GeneratedStream>(kEntries, "bench"));
        done = true;
        // The loop must finish before the flag and the maximum are reset. Otherwise it could see
        // done as false again and keep reading into the second phase.
        co_await std::move(firstLoop);
        firstImportRead = worstRead;
        worstRead = 0;
        done = false;
        auto refreshLoop = reader();
        co_await store->replace(benchSource("bench"), std::make_shared<GeneratedStream>(kEntries, "bench"));
        done = true;
        co_await std::move(refreshLoop);
    };
    runTask(run());
    heartbeat.stop();
    std::fprintf(stderr, "bench: %d page reads during the replacements\n", reads);
    // The maximum was reset between the phases, so this is the refresh figure. The stall below
    // covers both phases.
    report(o.caseName, QStringLiteral("latency-max"), worstRead, QStringLiteral("ms"));
    report(o.caseName, QStringLiteral("first-import-latency-max"), firstImportRead, QStringLiteral("ms"));
    report(o.caseName, QStringLiteral("ui-stall-max"), worstStall, QStringLiteral("ms"));
    return 0;
}

QString text300(int i)
{
    QString t = QStringLiteral("{\"url\":\"http://provider.example:8080/live/user/pass/%1.ts\",\"headers\":{},").arg(i);
    // Pads to 299 characters so that the closing brace makes 300, whatever the number's length.
    // All are ASCII, so the UTF-8 form has 300 bytes too.
    while (t.size() < 299)
        t += QLatin1Char('x');
    return t + QLatin1Char('}');
}

int sealCase(const Options& o)
{
    SecretVault vault(QByteArray(32, 'k'), false);
    const QByteArray plain = text300(7).toUtf8();
    const QByteArray context("channel:bench-1234567");
    constexpr int n = 600'000;
    QElapsedTimer t;
    t.start();
    qsizetype total = 0;
    // Summing the sizes makes use of every result, so the work can't be dropped as unused, and the
    // total serves as the check afterwards.
    for (int i = 0; i < n; ++i)
        total += vault.sealUtf8(plain, context).size();
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    if (total == 0)
        return 1;
    report(o.caseName, QStringLiteral("throughput"), n / seconds, QStringLiteral("per-s"));
    return 0;
}

int unsealCase(const Options& o)
{
    SecretVault vault(QByteArray(32, 'k'), false);
    const QByteArray context("channel:bench-1234567");
    std::vector<QByteArray> sealed;
    // Sealing happens before the clock starts. The timed loop then goes through these 1,000 texts
    // 2,000 times.
    for (int i = 0; i < 1000; ++i)
        sealed.push_back(vault.sealUtf8(text300(i).toUtf8(), context).toLatin1());
    constexpr int n = 2'000'000;
    // Only a view of the context's bytes, so the array above must live and stay unchanged through
    // the loop.
    const std::string_view ctx(context.constData(), size_t(context.size()));
    QElapsedTimer t;
    t.start();
    qsizetype total = 0;
    for (int i = 0; i < n; ++i) {
        const QByteArray& s = sealed[size_t(i % 1000)];
        total += vault.unsealUtf8(std::string_view(s.constData(), size_t(s.size())), ctx).size();
    }
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    if (total == 0)
        return 1;
    report(o.caseName, QStringLiteral("throughput"), n / seconds, QStringLiteral("per-s"));
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("library-page-500k", pageCase);
NUVARO_BENCH_CASE("library-open-500k", openCase);
NUVARO_BENCH_CASE("vault-seal", sealCase);
NUVARO_BENCH_CASE("vault-unseal", unsealCase);
// The lambdas fix the entry count and the mode, which gives replaceCase the one-argument form of
// the other cases.
NUVARO_BENCH_CASE("replace-first-100k", [](const Options& o) { return replaceCase(o, 100'000, false); });
NUVARO_BENCH_CASE("replace-first-500k", [](const Options& o) { return replaceCase(o, 500'000, false); });
NUVARO_BENCH_CASE("replace-refresh-100k", [](const Options& o) { return replaceCase(o, 100'000, true); });
NUVARO_BENCH_CASE("replace-read-during-500k", readDuringCase);
