// The library shell over a 500,000-entry library: a category page's reload (categories, order and
// the first 100 entries), a search right after its pause, and scrolling a long list with key
// repeat (frame time from the key to the frame that shows it).

#include "bench.h"

#include "data/keychain_store.h"
#include "data/library_store.h"
#include "features/shell/shell_state.h"
#include "features/ui/focus_registry.h"
#include "features/ui/motion.h"
#include "features/ui/ui_engine.h"
#include "l10n/localized_texts.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace nuvaro;
using namespace nuvaro::bench;

namespace {

// With 400 groups this makes 1,250 entries in each group.
constexpr int kEntries = 500'000;
constexpr int kGroups = 400;

// Takes the value at index n * 0.95, rounded down, of a sorted copy: with 40 times that is index
// 38, the second largest. An empty list gives 0.
double p95(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
}

// The entries of the bench library, made as they are pulled.
class EntryGenerator : public PullSource<LibraryChannel> {
public:
    // Builds one entry per call, so the 500,000 entries never exist together on this side. Once
    // the end is reached, further calls keep returning nothing; a second pass needs a new
    // generator.
    std::optional<LibraryChannel> next() override
    {
        if (next_ >= kEntries)
            return std::nullopt;
        const int i = next_++;
        LibraryChannel e;
        e.id = QStringLiteral("c%1").arg(i);
        e.sourceId = QStringLiteral("bench");
        e.name = QStringLiteral("Channel %1").arg(i);
        // The number is padded to three digits: entry 407 falls in "Group 007". shellReload builds
        // its group names with the same format, and the two must agree or the chosen groups would
        // be empty.
        e.group = QStringLiteral("Group %1").arg(i % kGroups, 3, 10, QLatin1Char('0'));
        e.url = QStringLiteral("http://127.0.0.1/live/%1.ts").arg(i);
        e.kind = QStringLiteral("live");
        return e;
    }
    // Moves the counter to the end, so the next pull reports the end of the list.
    void cancel() override { next_ = kEntries; }

private:
    int next_ = 0;
};

// A library of 500,000 live entries in 400 groups, stored the way an import stores them (the
// store's bulk replacement, which also refreshes the planner's statistics).
struct Library {
    // Declared first and so removed last, after the store has been destroyed. The keychain also
    // outlives the store, which was opened with a pointer to it.
    QTemporaryDir dir;
    MemoryKeychainStore keychain;
    std::unique_ptr<LibraryStore> store;

    Library()
    {
        // Set before the store is opened, so the setting is already in place when the store looks
        // for its directory. It holds for the whole process.
        qputenv("NUVARO_DATA_DIR", QFile::encodeName(dir.path()));
        store = QCoro::waitFor(LibraryStore::open({&keychain, nullptr}));
        QCoro::waitFor(store->count());
        Source source;
        source.id = QStringLiteral("bench");
        source.name = QStringLiteral("Bench");
        source.config = Json{{"type", "url"}, {"url", "http://127.0.0.1/list.m3u"}};
        QCoro::waitFor(store->replace(source, std::make_shared<EntryGenerator>()));
    }
};

// Waits until the state has applied a reload; returns the milliseconds it took.
double timeReload(ShellState& state, const std::function<void()>& trigger)
{
    QElapsedTimer clock;
    QEventLoop loop;
    bool applied = false;
    auto connection = QObject::connect(&state, &ShellState::reloadFinished, &loop, [&](int, bool ok) {
        if (ok) {
            applied = true;
            loop.quit();
        }
    });
    clock.start();
    trigger();
    // Calling quit() on a loop that is not running has no effect. If the reload has already been
    // applied, entering the loop now would wait for a signal that has passed.
    if (!applied)
        loop.exec();
    // The handler refers to locals of this function, so it must not stay connected after the
    // return.
    QObject::disconnect(connection);
    return clock.nsecsElapsed() / 1e6;
}

// Pumps events until the state is idle or 60 seconds have passed, and returns either way.
void settle(ShellState& state)
{
    QElapsedTimer t;
    t.start();
    while ((state.loading() || state.runningTasks() > 0) && t.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int shellReload(const Options& options)
{
    // Declared before the state, so the store outlives the state that holds a pointer to it; the
    // other cases keep the same order.
    Library library;
    ShellState state(library.store.get());
    state.start();
    settle(state);
    state.navigate(ShellState::Live);
    settle(state);
    std::vector<double> times;
    // The fixed seed picks the same groups in the same order on each run, which keeps results
    // comparable.
    QRandomGenerator random(7);
    for (int i = 0; i < 40; ++i) {
        const QString group = QStringLiteral("Group %1").arg(random.bounded(kGroups), 3, 10, QLatin1Char('0'));
        // Rounds 0, 4, 8 and so on return to the whole Live section, 10 of the 40; the other 30
        // choose a group of 1,250 entries.
        times.push_back(timeReload(state, [&] { i % 4 == 0 ? state.navigate(ShellState::Live) : state.chooseGroup(group); }));
        // Work still running after the reload was applied must end here, or it would slow down the
        // next measurement.
        settle(state);
    }
    report(options.caseName, QStringLiteral("latency-p95"), p95(times), QStringLiteral("ms"));
    // Read after the last round, number 39, which chose a group, so this is the number of entries
    // loaded for that group.
    report(options.caseName, QStringLiteral("entries"), state.entries().size(), QStringLiteral("count"));
    state.dispose();
    return 0;
}

int shellSearch(const Options& options)
{
    Library library;
    ShellState state(library.store.get());
    state.start();
    settle(state);
    state.navigate(ShellState::Live);
    settle(state);
    std::vector<double> times;
    // The texts range from fragments shared by many names to one that occurs in none. The round
    // number is appended, so "Channel 4" becomes "Channel 40" and then "Channel 41", and all 40
    // searches differ from one another.
    const QStringList texts = {"Channel 4", "nel 12", "1234", "Channel 49999", "99", "zzz", "Chan", "7"};
    for (int round = 0; round < 5; ++round)
        for (const QString& text : texts) {
            // The pause has passed: the search text applies now.
            times.push_back(timeReload(state, [&] { state.searchSubmitted(text + QString::number(round)); }));
            settle(state);
        }
    report(options.caseName, QStringLiteral("latency-p95"), p95(times), QStringLiteral("ms"));
    state.dispose();
    return 0;
}

int shellScroll(const Options& options)
{
    Motion::instance()->setEnabled(false);
    LocalizedTexts::registerQmlTypes();
    Library library;
    ShellState state(library.store.get());
    state.start();
    settle(state);
    state.navigate(ShellState::Live);
    settle(state);

    QQuickView view;
    // The engine is prepared before setData, which compiles QML that imports Nuvaro.
    prepareQmlEngine(view.engine());
    view.resize(1280, 720);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Nuvaro\nFocusTraversalGroup { property ShellState shellState\n"
                      "  EntryRows { objectName: \"rows\"; anchors.fill: parent; shellState: parent.shellState } }",
                      QUrl(QStringLiteral("qrc:/Nuvaro/BenchScroll.qml")));
    // The state is passed as an initial property, so the rows' binding to it has a value from the
    // start. A null result means the QML did not compile or the object was not created.
    QObject* root = component.createWithInitialProperties({{QStringLiteral("shellState"), QVariant::fromValue(&state)}});
    if (!root) {
        qWarning("%s", qPrintable(component.errorString()));
        return 1;
    }
    view.setContent(component.url(), &component, root);
    view.show();
    view.requestActivate();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    QTest::qWait(200);
    if (!state.contentEntry())
        return 1;
    // Key events go to the item with active focus, so the presses below reach the list only after
    // this.
    state.contentEntry()->forceActiveFocus();
    QTest::qWait(100);

    std::vector<double> frames;
    QElapsedTimer clock;
    bool waiting = false;
    // Takes at most one sample per press: the first swap clears `waiting`, and further swaps are
    // ignored until the next press sets it again.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (waiting) {
            frames.push_back(clock.nsecsElapsed() / 1e6);
            waiting = false;
        }
    }, Qt::DirectConnection);
    // Key repeat at 30 presses a second, through 300 rows (the list pages on as it goes).
    for (int i = 0; i < 300; ++i) {
        waiting = true;
        clock.start();
        // The first event is a plain press and the rest are marked as auto-repeat, with no release
        // between them, as when a key is held down.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
        QGuiApplication::sendEvent(&view, &press);
        QElapsedTimer wait;
        wait.start();
        // Gives the frame up to 100 ms. A press that brings no swap before the next one adds no
        // sample, which is why the number of frames is reported beside the time.
        while (waiting && wait.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Fills the step up to 33 ms: a frame after 12 ms leaves a 21 ms pause, and one after 40
        // ms leaves none.
        QTest::qWait(std::max<qint64>(0, 33 - wait.elapsed()));
    }
    report(options.caseName, QStringLiteral("frame-time-p95"), p95(frames), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("frames"), double(frames.size()), QStringLiteral("count"));
    // More rows than the first page holds show that the list did page on while scrolling.
    report(options.caseName, QStringLiteral("rows-loaded"), state.entries().size(), QStringLiteral("count"));
    state.dispose();
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("shell-reload-500k", shellReload);
NUVARO_BENCH_CASE("shell-search-500k", shellSearch);
NUVARO_BENCH_CASE("shell-scroll-500k", shellScroll);
