// The guide grid page over a library of 100,000 live channels and a nine-day guide: opening the
// page (the counts and the first channel page), scrolling the whole grid in its window (frame
// time from each scroll step to the frame that shows it, and the growth of resident memory,
// which the page cache bounds), and a programme-title filter (counts and first page).

#include "bench.h"

#include "data/epg_store.h"
#include "data/keychain_store.h"
#include "data/library_store.h"
#include "features/guide/guide_page_state.h"
#include "features/ui/motion.h"
#include "features/ui/ui_engine.h"
#include "l10n/localized_texts.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace nuvaro;
using namespace nuvaro::bench;

namespace {

// Builds a temporary library with its guide, drives a GuidePageState over it and reports timings
// and memory. The open and filter cases work on the state object directly and share timeOpen,
// which runs a trigger, then pumps events until the counts and the first page are in. The scroll
// case loads the real page into a window and finds that state by its object name. Channels and
// programmes are joined by the guide id: the generator writes "g" plus the channel number, and
// GuideLibrary writes its programmes under the same text.
constexpr int kChannels = 100'000;
constexpr int kGuideEvery = 20;      // every 20th channel has programmes: 5,000 guide channels
constexpr qint64 kSlotMs = 30 * 60'000;
constexpr qint64 kGuideDays = 9;
const char* const kTitles[] = {"News", "Sport", "Weather", "Film", "Documentary", "Kids", "Music", "Talk",
                               "Quiz", "Drama", "Comedy", "Cooking", "Travel", "History", "Science", "Nature"};

// Takes the vector by value, since it sorts it. The index is the truncated product of size and q:
// 12 samples at 0.95 give 11.4, so index 11, the largest; 24 samples give 22.8, so index 22, the
// second largest. The cap on the index keeps q = 1 in range, and an empty vector gives 0.
double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
}

// Makes channels one at a time as the store pulls them, so the whole list is never built here
// first. An empty optional ends the stream, and cancel reaches that same end by moving the counter
// to the limit.
class ChannelGenerator : public PullSource<LibraryChannel> {
public:
    std::optional<LibraryChannel> next() override
    {
        if (next_ >= kChannels)
            return std::nullopt;
        const int i = next_++;
        LibraryChannel e;
        e.id = QStringLiteral("c%1").arg(i);
        e.sourceId = QStringLiteral("bench");
        e.name = QStringLiteral("Channel %1").arg(i, 6, 10, QLatin1Char('0'));
        e.group = QStringLiteral("Group %1").arg(i % 200);
        e.url = QStringLiteral("http://127.0.0.1/live/%1.ts").arg(i);
        // Must match the ids bound in GuideLibrary. Channel 40 gets "g40", which has programmes;
        // channel 41 gets "g41", which has none.
        e.tvg = QStringLiteral("g%1").arg(i);
        e.kind = QStringLiteral("live");
        return e;
    }
    void cancel() override { next_ = kChannels; }

private:
    int next_ = 0;
};

// The library and its guide: 100,000 channels, and for every 20th one a programme every half
// hour from one day back to eight days ahead, stored as an import stores them.
struct GuideLibrary {
    // Declared before the store, so it is destroyed after it and the folder outlasts the open
    // database. The same holds for the keychain, whose address the store is given.
    QTemporaryDir dir;
    MemoryKeychainStore keychain;
    std::unique_ptr<LibraryStore> store;
    qint64 programmes = 0;

    GuideLibrary()
    {
        // Set ahead of LibraryStore::open, so that a data folder looked up while opening is the
        // temporary one.
        qputenv("NUVARO_DATA_DIR", QFile::encodeName(dir.path()));
        store = QCoro::waitFor(LibraryStore::open({&keychain, nullptr}));
        QCoro::waitFor(store->count());
        Source source;
        source.id = QStringLiteral("bench");
        source.name = QStringLiteral("Bench");
        source.config = Json{{"type", "url"}, {"url", "http://127.0.0.1/list.m3u"}};
        QCoro::waitFor(store->replace(source, std::make_shared<ChannelGenerator>()));

        EpgStore epg(store->database());
        QCoro::waitFor(epg.ensureSchema());
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Rounds down to a half hour, then goes back a day: at 10:47 UTC the first programme
        // starts at 10:30 UTC the day before.
        const qint64 first = now - now % kSlotMs - 24 * 3'600'000;
        programmes = store->database().runBlocking([first](SqlConnection& c) {
            // One transaction spans all the inserts; a commit for each of some two million rows
            // would make the setup far slower.
            SqlTransactionGuard guard(c);
            SqlStatement s = c.prepare("INSERT INTO epg_programmes VALUES('default',?,?,?,?,?,NULL)");
            qint64 n = 0;
            // Nine days of 48 half hours are 432 slots, so 5,000 guide channels get 2,160,000
            // programmes.
            const qint64 slotCount = kGuideDays * 24 * 3'600'000 / kSlotMs;
            for (int ch = 0; ch < kChannels; ch += kGuideEvery) {
                const QString id = QStringLiteral("g%1").arg(ch);
                for (qint64 k = 0; k < slotCount; ++k) {
                    const qint64 start = first + k * kSlotMs;
                    // The word shifts by one with each slot and each guide channel, so
                    // neighbouring rows differ. Channel 40 in slot 3 gives (2 + 3) % 16 = 5, "Kids
                    // 3". The number runs from 0 to 96.
                    const QString title = QString::fromLatin1(kTitles[(ch / kGuideEvery + k) % 16]) +
                                          QStringLiteral(" %1").arg(k % 97);
                    s.bindAll(id, start, start + kSlotMs, title, QStringLiteral("About %1").arg(title));
                    s.exec();
                    // Readies the prepared statement for the next set of values; it is compiled
                    // once for the whole loop.
                    s.reset();
                    ++n;
                }
            }
            SqlStatement imported = c.prepare("INSERT INTO epg_imports VALUES('default',?,?)");
            imported.bindAll(QDateTime::currentMSecsSinceEpoch(), n);
            imported.exec();
            guard.commit();
            // Runs after the commit, so the planner's statistics are gathered from the full
            // tables.
            c.exec("ANALYZE");
            return n;
        });
        store->database().statisticsChanged();
    }
};

// Polls the condition while handling events on this thread, which lets queued results arrive. It
// returns on success and on timeout alike, so a caller that must know which it was has to test the
// state again.
void waitFor(const std::function<bool()>& done, int timeoutMs = 60'000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The milliseconds from a reload's start to its counts and the first page.
double timeOpen(GuidePageState& state, const std::function<void()>& trigger)
{
    QElapsedTimer clock;
    clock.start();
    trigger();
    waitFor([&] { return !state.loading(); });
    if (state.channelCount() > 0) {
        auto first = state.page(0);
        waitFor([&] { return first->status != GuideRowsModel::Pending; });
    }
    return clock.nsecsElapsed() / 1e6;
}

// Six window positions, 0 to 15 in steps of 3, are visited twice over one library. A new state for
// each opening keeps pages held by the last one out of the figure. With 12 samples the 95th
// percentile is the slowest opening.
int guideOpen(const Options& options)
{
    GuideLibrary library;
    std::vector<double> times;
    for (int i = 0; i < 12; ++i) {
        GuidePageState state;
        state.setStoreObject(library.store.get());
        // Each opening in another window of the nine days.
        times.push_back(timeOpen(state, [&] {
            state.move(3 * (i % 6));
        }));
        state.dispose();
    }
    report(options.caseName, QStringLiteral("time"), percentile(times, 0.95), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("time-first"), times.front(), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("programmes"), double(library.programmes), QStringLiteral("count"));
    return 0;
}

int guideFilter(const Options& options)
{
    GuideLibrary library;
    GuidePageState state;
    state.setStoreObject(library.store.get());
    // Opens the page once and drops the time, so the samples below hold filter reloads alone.
    timeOpen(state, [&] { state.move(0); });
    std::vector<double> times;
    // From broad to empty: "o" is in many titles, while "zzz" and "100%" are in none, as title
    // numbers stop at 96. The percent sign is also a wildcard in SQL LIKE.
    const QStringList filters = {"Sport", "News 4", "Weather 12", "zzz", "Film 9", "Kids", "100%", "o"};
    qint64 rows = 0;
    for (int round = 0; round < 3; ++round)
        for (const QString& filter : filters) {
            times.push_back(timeOpen(state, [&] { state.submitFilters(QString(), filter); }));
            rows += state.channelCount();
        }
    report(options.caseName, QStringLiteral("time"), percentile(times, 0.95), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("time-median"), percentile(times, 0.5), QStringLiteral("ms"));
    // The three rounds run the same filters, so a third of the sum is the row total of one round.
    report(options.caseName, QStringLiteral("rows"), double(rows / 3), QStringLiteral("count"));
    state.dispose();
    return 0;
}

int guideScroll(const Options& options)
{
    Motion::instance()->setEnabled(false);
    LocalizedTexts::registerQmlTypes();
    GuideLibrary library;

    QQuickView view;
    prepareQmlEngine(view.engine());
    view.resize(1280, 720);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Has to be set before the component is created, because the page's store binding looks the
    // name up then.
    view.rootContext()->setContextProperty(QStringLiteral("benchStore"), library.store.get());
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Nuvaro\nNavigator { home: Component { GuidePage { store: benchStore } } }",
                      QUrl(QStringLiteral("qrc:/Nuvaro/BenchGuide.qml")));
    QObject* root = component.create();
    if (!root) {
        qWarning("%s", qPrintable(component.errorString()));
        return 1;
    }
    view.setContent(component.url(), &component, root);
    view.show();
    view.requestActivate();
    // A window that is not exposed draws no frames, and the steps below are timed by frames.
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    auto* state = root->findChild<GuidePageState*>(QStringLiteral("guide.state"));
    if (!state)
        return 1;
    waitFor([&] { return !state->loading() && !state->busy() && state->body() == GuidePageState::Grid; });
    QQuickItem* rows = nullptr;
    for (QQuickItem* item : root->findChildren<QQuickItem*>())
        if (item->objectName() == QLatin1String("guide.rows"))
            rows = item;
    if (!rows)
        return 1;
    // Lets the opening settle before the baseline is read, so its memory does not count as scroll
    // growth.
    QTest::qWait(300);
    const qint64 rssBefore = currentRss();

    std::vector<double> frames;
    QElapsedTimer clock;
    bool waiting = false;
    // Direct, so the clock is read at the signal itself; a queued call would add the wait for the
    // event loop.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        // A step yields at most one sample, from the first frame after it; frames drawn while no
        // step is pending are ignored.
        if (waiting) {
            frames.push_back(clock.nsecsElapsed() / 1e6);
            waiting = false;
        }
    }, Qt::DirectConnection);
    // Down through the whole grid and back up: 1,500 steps each way, each about a page further,
    // with a pause of a frame's length between steps.
    const double extent = rows->property("contentHeight").toDouble() - rows->height();
    const int steps = 1500;
    qint64 peakGrowth = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i <= steps; ++i) {
            // Step 750 of 1,500 stands halfway. The second pass begins at the position where the
            // first ended, so that step changes nothing and may draw no frame.
            const double y = extent * (pass == 0 ? i : steps - i) / steps;
            waiting = true;
            clock.start();
            rows->setProperty("contentY", y);
            QElapsedTimer wait;
            wait.start();
            // A step without a frame in 200 ms is given up and adds no sample, so the reported
            // frame count can be below the number of steps.
            while (waiting && wait.elapsed() < 200)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            waiting = false;
            // Fills the step up to about 16 ms: after 5 ms it waits 11 more, after 40 ms the
            // negative rest becomes 0.
            QTest::qWait(int(std::max<qint64>(0, 16 - wait.elapsed())));
            peakGrowth = std::max(peakGrowth, currentRss() - rssBefore);
        }
    report(options.caseName, QStringLiteral("frame-time-p95"), percentile(frames, 0.95), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("rss-growth"), double(peakGrowth) / (1024.0 * 1024.0), QStringLiteral("MB"));
    report(options.caseName, QStringLiteral("frames"), double(frames.size()), QStringLiteral("count"));
    report(options.caseName, QStringLiteral("page-loads"), state->pageLoads(), QStringLiteral("count"));
    report(options.caseName, QStringLiteral("cached-pages"), state->cachedPages().size(), QStringLiteral("count"));
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("guide-grid-open-100k", guideOpen);
NUVARO_BENCH_CASE("guide-grid-scroll-100k", guideScroll);
NUVARO_BENCH_CASE("guide-grid-filter-100k", guideFilter);
