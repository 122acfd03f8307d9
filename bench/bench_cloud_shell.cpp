// The cloud link in the shell against the fake cloud service: opening the pairing screen (from
// the request to the first frame that shows the code and its QR code, the service answering at
// once), and the start-up to the first frame with a stored link and a 100,000-entry library
// against the same start without a link.

#include "bench.h"

#include "cloud/cloud_controller.h"
#include "cloud/device_link.h"
#include "data/keychain_store.h"
#include "data/library_store.h"
#include "data/sql.h"
#include "features/app/app_main.h"
#include "features/cloud/pairing_screen.h"
#include "features/cloud/shell_cloud.h"
#include "features/shell/shell_state.h"
#include "features/ui/focus_registry.h"
#include "features/ui/motion.h"
#include "features/ui/navigator.h"
#include "support/fake_cloud_service.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace nuvaro;
using namespace nuvaro::bench;

namespace {

// Takes its values by copy, so sorting leaves the caller's list in its own order. The result is
// the element at size / 2: index 7 of 15 values, index 3 of 7, the upper of the two middle ones
// for an even count, and 0 for an empty list.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Handles events in slices of up to 5 ms until the condition holds or the time is up. The
// condition is asked before each slice and once more for the result, so it must give the same
// answer when repeated; one that comes true in the last slice still counts.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 20'000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Closed routes go as they would in the program's own event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

// A library file of `entries` live entries of one source in the data folder.
void makeLibrary(MemoryKeychainStore& keychain, int entries)
{
    auto store = QCoro::waitFor(LibraryStore::open({&keychain, nullptr}));
    QCoro::waitFor(store->count());
    store->database().runBlocking([entries](SqlConnection& c) {
        c.exec("BEGIN");
        c.exec("INSERT INTO sources VALUES('bench','Bench','x')");
        // The recursion yields 1 to `entries`: 100,000 entries fill 200 groups of 500, while 100
        // entries give 100 groups of one. A single arg() replaces only the lowest marker, %1, and
        // leaves i%200 intact; a second arg() would take its %20 for a marker.
        c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                              "INSERT INTO channels(id,source_id,name,grp,secret,kind) "
                              "SELECT 'c'||i,'bench','Channel '||i,'Group '||(i%200),'x','live' FROM n")
                   .arg(entries)
                   .toUtf8()
                   .constData());
        c.exec("COMMIT");
        return 0;
    });
    // Waits for the close, so that the measured start opens the library anew and not beside this
    // connection.
    QCoro::waitFor(store->database().close());
}

// Null until the shell's item can be found for this window, so callers can poll it while the
// application starts.
ShellState* shellOf(QQuickView& view)
{
    QQuickItem* shell = FocusRegistry::find(&view, QStringLiteral("shell.library"));
    return shell ? shell->property("shellState").value<ShellState*>() : nullptr;
}

// The stored function keeps the bare pointer and hands it out whenever services are asked for,
// also after this call has returned. The keychain must therefore outlive its last use; both
// callers pass a static one.
void useKeychain(MemoryKeychainStore* keychain)
{
    shellCloudSetup().services = [keychain] {
        CloudServices services;
        services.keychain = keychain;
        return services;
    };
    // One hour, far beyond the 60 s that a single start may take, which keeps the delayed update
    // out of the figures.
    shellCloudSetup().updateDelayMs = 3'600'000;
}

int pairingScreenOpen(const Options&)
{
    Motion::instance()->setEnabled(false);
    test::FakeCloudService cloud;
    QTemporaryDir data;
    // Both variables have to be set before makeLibrary() and startApplication(), which are given
    // neither the folder nor the address.
    qputenv("NUVARO_DATA_DIR", QFile::encodeName(data.path()));
    qputenv("NUVARO_CLOUD_BASE_URL", cloud.baseAddress().toUtf8());
    static MemoryKeychainStore keychain;
    makeLibrary(keychain, 100);  // a source: no first-run offer
    useKeychain(&keychain);
    StartOptions start;
    start.store.keychain = &keychain;
    QQuickView view;
    view.resize(1280, 720);
    auto starting = startApplication(&view, start);
    ShellState* state = nullptr;
    // The lookup is repeated because the shell appears only while events run; `state` keeps the
    // result for the rounds below.
    if (!spinUntil([&] { return (state = shellOf(view)) && state->cloud() && !state->loading(); })) {
        std::fprintf(stderr, "pairing-screen-open: no shell with a cloud link\n");
        return 1;
    }
    int frames = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { ++frames; }, Qt::DirectConnection);
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        state->openPairing();
        PairingScreenState* screen = nullptr;
        QQuickItem* qr = nullptr;
        const bool shown = spinUntil([&] {
            screen = view.rootObject()->findChild<PairingScreenState*>();
            qr = FocusRegistry::find(&view, QStringLiteral("pairing.qr"));
            return screen && screen->hasPairing() && qr && !qr->property("text").toString().isEmpty();
        });
        // Frames swapped up to here may have been drawn before the code was in place, so the round
        // ends only when the count rises above this one: with 40 seen, frame 41 stops the clock.
        const int seen = frames;
        if (!shown || !spinUntil([&] { return frames > seen; })) {
            std::fprintf(stderr, "pairing-screen-open: the screen did not show a code (%d %d %d)\n", screen != nullptr,
                         screen && screen->hasPairing(), qr != nullptr);
            return 1;
        }
        times.push_back(timer.nsecsElapsed() / 1e6);
        screen->cancel();
        // Without this wait the next round could find the old screen with its code already in
        // place and measure next to nothing.
        spinUntil([&] { return state->navigator()->depth() == 1 && !view.rootObject()->findChild<PairingScreenState*>(); });
    }
    report(QStringLiteral("pairing-screen-open"), QStringLiteral("time"), median(times), QStringLiteral("ms"));
    // A failed round returns early, so all 15 times are present here and the iterator points at a
    // real value.
    report(QStringLiteral("pairing-screen-open"), QStringLiteral("max"), *std::max_element(times.begin(), times.end()),
           QStringLiteral("ms"));
    if (state)
        state->dispose();
    closeApplication(&view);
    return 0;
}

// One start of the program's window over the library: milliseconds to the first frame after the
// shell has applied its first reload.
double oneStart(MemoryKeychainStore& keychain)
{
    StartOptions start;
    start.store.keychain = &keychain;
    QQuickView view;
    view.resize(1280, 720);
    bool shown = false;
    ShellState* state = nullptr;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (!state)
            state = shellOf(view);
        if (state && state->startReadsDone() && !state->loading())
            shown = true;
    }, Qt::DirectConnection);
    // Starts once the view exists and has its size, so the figure leaves out the construction of
    // the window object.
    QElapsedTimer timer;
    timer.start();
    auto starting = startApplication(&view, start);
    // A measured time is not negative, so -1 can stand for a start that ran out of time;
    // shellStartLinked() tests for it.
    if (!spinUntil([&] { return shown; }, 60'000))
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    // Let the link's own start finish before the window goes.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if ((state = shellOf(view)))
        state->dispose();
    closeApplication(&view);
    return ms;
}

int shellStartLinked(const Options&)
{
    Motion::instance()->setEnabled(false);
    test::FakeCloudService cloud;
    cloud.addDevice(QStringLiteral("token-bench"), QStringLiteral("device-bench"));
    QTemporaryDir data;
    qputenv("NUVARO_DATA_DIR", QFile::encodeName(data.path()));
    qputenv("NUVARO_CLOUD_BASE_URL", cloud.baseAddress().toUtf8());
    static MemoryKeychainStore keychain;
    makeLibrary(keychain, 100'000);
    useKeychain(&keychain);
    // Works on the keychain that the application is given, so save() and clear() decide whether
    // the next start finds a link. The saved pair has to match the device registered with the
    // service above.
    const DeviceLink link(keychain);
    std::vector<double> linked, unlinked;
    oneStart(keychain);  // warm the caches once
    // Linked and unlinked starts alternate, so a slow drift of the machine weighs on both medians
    // alike.
    for (int i = 0; i < 7; ++i) {
        QCoro::waitFor(link.save(QStringLiteral("device-bench"), QStringLiteral("token-bench")));
        const double a = oneStart(keychain);
        QCoro::waitFor(link.clear());
        const double b = oneStart(keychain);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "shell-start-linked-100k: the shell showed no entries\n");
            return 1;
        }
        linked.push_back(a);
        unlinked.push_back(b);
    }
    // 1.0 means that the link costs nothing; medians of 330 ms linked and 300 ms unlinked would
    // give 1.1.
    report(QStringLiteral("shell-start-linked-100k"), QStringLiteral("ratio"), median(linked) / median(unlinked),
           QStringLiteral("x"));
    report(QStringLiteral("shell-start-linked-100k"), QStringLiteral("linked"), median(linked), QStringLiteral("ms"));
    report(QStringLiteral("shell-start-linked-100k"), QStringLiteral("unlinked"), median(unlinked), QStringLiteral("ms"));
    return 0;
}

}  // namespace

// Both functions ignore their options and report under a literal name, so renaming a case means
// changing it here and in its report() calls.
NUVARO_BENCH_CASE("pairing-screen-open", pairingScreenOpen);
NUVARO_BENCH_CASE("shell-start-linked-100k", shellStartLinked);
