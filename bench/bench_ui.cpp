// Screens: the start-up to the first frame, the backdrop bake, one directional focus decision.

#include "bench.h"

#include "appearance/app_palette.h"
#include "appearance/theme_backdrop.h"
#include "features/app/app_main.h"
#include "data/keychain_store.h"
#include "data/library_store.h"
#include "data/sql.h"
#include "features/ui/focus_traversal.h"
#include "features/ui/motion.h"
#include "features/ui/ui_engine.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <ctime>
#include <unistd.h>

using namespace nuvaro;
using namespace nuvaro::bench;

namespace {

// Seconds since this process started (from /proc; 10 ms resolution).
double secondsSinceProcessStart()
{
    // Returns 0 when the file can't be opened or has too few fields. The start-up figure then
    // lacks the time before the case.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or brackets, so the split
    // begins after the last ')'. Skipping ") " makes fields[0] the third field of the line, hence
    // index 19 for the 22nd.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return 0;
    const double startTicks = fields[19].toDouble();  // field 22 of the whole line
    timespec now{};
    // The start time in the file is counted from boot in clock ticks, so it is compared with the
    // boot clock. At 100 ticks a second, 123456 ticks mean 1234.56 s after boot.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec + now.tv_nsec / 1e9 - startTicks / double(sysconf(_SC_CLK_TCK));
}

// Takes the upper of the two middle values when the count is even, and gives 0 for no values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int startupFirstFrame(const Options& options)
{
    // Read first, so that filling the library below falls between the two measured spans and is
    // counted in neither.
    const double beforeCase = secondsSinceProcessStart();
    QTemporaryDir data;
    // Set before the store is opened and before startApplication runs, so both work on the same
    // temporary data directory.
    qputenv("NUVARO_DATA_DIR", QFile::encodeName(data.path()));
    // The library: 100,000 entries of one source, made before the clock starts (the start-up
    // only counts them, so their sealed part is a placeholder).
    static MemoryKeychainStore keychain;
    qint64 entries = 0;
    {
        auto store = QCoro::waitFor(LibraryStore::open({&keychain, nullptr}));
        // Comes before the raw inserts, which need the tables to exist already. The count itself
        // is not used.
        QCoro::waitFor(store->count());
        store->database().runBlocking([](SqlConnection& c) {
            c.exec("BEGIN");
            c.exec("INSERT INTO sources VALUES('bench','Bench','x')");
            // The recursive query yields 1 to 100000 and makes one row from each number: 450
            // becomes id "c450", "Channel 450" in "Group 50".
            c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<100000) "
                   "INSERT INTO channels(id,source_id,name,grp,secret,kind) "
                   "SELECT 'c'||i,'bench','Channel '||i,'Group '||(i%200),'x','live' FROM n");
            c.exec("COMMIT");
            return 0;
        });
        entries = QCoro::waitFor(store->count());
        // Closed before the timer starts, so the application opens the filled database itself.
        QCoro::waitFor(store->database().close());
    }
    Q_UNUSED(options);
    StartOptions start;
    // The same keychain object the library was created with, so the application finds whatever the
    // store put there.
    start.store.keychain = &keychain;

    QElapsedTimer timer;
    timer.start();
    QQuickView view;
    bool firstFrame = false;
    // With Qt Quick's threaded rendering this signal comes from the render thread. The queued
    // connection runs the lambda on the view's thread, inside processEvents, so firstFrame needs
    // no lock. Frames swapped before the root object exists don't count.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&]() {
        if (view.rootObject())
            firstFrame = true;
    }, Qt::QueuedConnection);
    auto starting = startApplication(&view, start);
    QElapsedTimer limit;
    limit.start();
    // The event loop is driven by hand, in slices of up to 5 ms, until the frame arrives or 20
    // seconds have passed.
    while (!firstFrame && limit.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!firstFrame) {
        std::fprintf(stderr, "startup-first-frame: no frame of the root\n");
        return 1;
    }
    // Adds process start to case start and timer start to first frame, both in seconds, then
    // converts to milliseconds.
    report(QStringLiteral("startup-first-frame"), QStringLiteral("time"), (beforeCase + timer.nsecsElapsed() / 1e9) * 1000.0,
           QStringLiteral("ms"));
    report(QStringLiteral("startup-first-frame"), QStringLiteral("entries"), double(entries), QStringLiteral("count"));
    return 0;
}

int backdropBake(const Options&)
{
    std::vector<double> times;
    const QString asset = appPalette::asset(AppPalette::mint);
    // An odd number of runs gives the median a true middle sample. The flag alternates, so 11 runs
    // pass true and 10 pass false, and one median covers both.
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Bakes on a pool thread while this one waits in result(). That wait keeps the captured
        // references valid, and the measured time includes the handover between threads.
        QImage image = QtConcurrent::run([&]() { return bakeBackdrop(asset, i % 2 == 0, 16.0 / 9.0); }).result();
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (image.isNull())
            return 1;
    }
    report(QStringLiteral("backdrop-bake"), QStringLiteral("time"), median(times), QStringLiteral("ms"));
    return 0;
}

int focusMove500(const Options&)
{
    Motion::instance()->setEnabled(false);
    QQuickView view;
    prepareQmlEngine(view.engine());
    view.resize(1920, 1080);
    QQmlComponent component(view.engine());
    // 500 buttons in 25 columns make 20 rows. The grid is 25 * 72 + 24 * 4 = 1896 wide and 20 * 48
    // + 19 * 4 = 1036 high, so it fits the 1920 by 1080 view.
    component.setData(R"(import QtQuick
import Nuvaro
FocusTraversalGroup {
    objectName: "group"
    Grid {
        columns: 25
        spacing: 4
        Repeater { model: 500; OutlinedButton { width: 72; height: 48; text: index } }
    }
})", QUrl(QStringLiteral("qrc:/Nuvaro/BenchFocus.qml")));
    QObject* root = component.create();
    if (!root)
        return 1;
    view.setContent(component.url(), &component, root);
    view.show();
    // Lets the events posted by show() be handled before the focusable items are collected.
    QCoreApplication::processEvents();
    auto* group = qobject_cast<FocusTraversalGroup*>(root);
    const QList<QQuickItem*> items = group->focusables();
    if (items.size() != 500)
        return 1;
    const FocusTraversalGroup::Direction directions[] = {FocusTraversalGroup::Right, FocusTraversalGroup::Down,
                                                         FocusTraversalGroup::Left, FocusTraversalGroup::Up};
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        int found = 0;
        const int decisions = 1000;
        for (int i = 0; i < decisions; ++i) {
            // 37 shares no factor with 500, so 1000 steps visit each item twice in scattered
            // order. As 500 is a multiple of 4, the second visit uses the same direction as the
            // first: i = 1 and i = 501 both ask for Down from item 37.
            QQuickItem* from = items[(i * 37) % items.size()];
            found += group->nearestInDirection(from, directions[i % 4]) ? 1 : 0;
        }
        // One sample is the mean of 1000 decisions, as a single one is very short to time. The
        // report takes the median of five such means.
        times.push_back(timer.nsecsElapsed() / 1e6 / decisions);
        // A button at the edge may have no neighbour, so some misses are accepted. A round without
        // a single hit means the search did not work.
        if (found == 0)
            return 1;
    }
    report(QStringLiteral("focus-move-500"), QStringLiteral("time"), median(times), QStringLiteral("ms"));
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("startup-first-frame", startupFirstFrame);
NUVARO_BENCH_CASE("backdrop-bake", backdropBake);
NUVARO_BENCH_CASE("focus-move-500", focusMove500);
