// The add-playlist dialog end to end: Import pressed on a 100,000-entry M3U address on loopback
// until the first page of its rows is read back, with the longest gap between two frames
// meanwhile (the progress bar keeps the scene drawing).

#include "bench.h"

#include "data/library_store.h"
#include "features/dialogs/import_dialog.h"
#include "features/ui/focus_registry.h"
#include "features/ui/navigator.h"
#include "features/ui/ui_engine.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>

namespace nuvaro::bench {
namespace {

QByteArray generatedPlaylist(int count)
{
    QByteArray out = "#EXTM3U\n";
    // An entry with a five-digit number takes at most 96 bytes, so 110 per entry holds the whole
    // list without growing the buffer: 11,000,000 bytes for 100,000 entries.
    out.reserve(count * 110);
    for (int i = 0; i < count; ++i)
        out += "#EXTINF:-1 tvg-id=\"ch" + QByteArray::number(i) + "\" group-title=\"Group " +
               QByteArray::number(i % 50) + "\",Channel " + QByteArray::number(i) + "\nhttp://127.0.0.1/live/" +
               QByteArray::number(i) + ".ts\n";
    return out;
}

int addPlaylist100k(const Options& options)
{
    QByteArray body;
    // The file replaces only the served list. The row check at the end still applies, so a list
    // that yields fewer than 100 rows fails the case.
    if (!options.inputFile.isEmpty()) {
        QFile f(options.inputFile);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        body = f.readAll();
    } else {
        body = generatedPlaylist(100'000);
    }
    test::HttpTestServer server;
    server.route("/list.m3u", test::HttpTestResponse::text(body));
    test::LibraryFixture library;

    QQuickView view;
    prepareQmlEngine(view.engine());
    view.resize(1280, 720);
    QQmlComponent component(view.engine());
    component.setData(R"(import QtQuick
import Nuvaro
Navigator { home: Component { FocusScope { objectName: "home"; focus: true } } })",
                      QUrl(QStringLiteral("qrc:/Nuvaro/BenchImport.qml")));
    QObject* root = component.create();
    if (!root)
        return 1;
    view.setContent(component.url(), &component, root);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    auto find = [&](const char* name) { return FocusRegistry::find(&view, QString::fromLatin1(name)); };
    if (!test::waitUntil([&] { return find("home") != nullptr; }))
        return 1;

    bool closed = false;
    // A coroutine without captures: the task and the pointer are parameters and so live in its own
    // frame, which outlasts the call. It sets the flag once the dialog's task has ended.
    auto dialog = [](QCoro::Task<> task, bool* done) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
    };
    dialog(showImportDialog(find("home"), &library.store()), &closed);
    if (!test::waitUntil([&] { return find("import.address") != nullptr; }))
        return 1;
    // The fields are filled directly, since typing is not part of the measurement.
    find("import.name")->setProperty("text", QStringLiteral("Bench"));
    find("import.address")->setProperty("text", server.url("/list.m3u").toString());
    find("import.submit")->forceActiveFocus();
    QTest::keyClick(&view, Qt::Key_Return);
    // The plain-HTTP address brings up a question first. The import starts only with its Continue
    // button, so the clock is started after this point.
    if (!test::waitUntil([&] { return find("import.httpConfirm.continue") != nullptr; }))
        return 1;
    find("import.httpConfirm.continue")->forceActiveFocus();

    QElapsedTimer clock;
    qint64 lastFrame = -1;
    qint64 maxGap = 0;
    bool measuring = true;
    // The longest time the UI thread did not come back to its event loop: a timer that ticks
    // every 4 ms, with the frames of the running progress bar between its ticks.
    QTimer ticker;
    ticker.setInterval(4);
    ticker.setTimerType(Qt::PreciseTimer);
    int frames = 0;
    // Counts from before the Return key until the rows are read, without regard to `measuring`.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { ++frames; });
    QObject::connect(&ticker, &QTimer::timeout, &view, [&] {
        if (!measuring)
            return;
        // Ticks at 100, 104 and 150 ms give a longest gap of 46 ms. The timer's own interval is
        // included, so an undisturbed run still reports about 4 ms, and a stall is recorded by the
        // tick that follows it.
        const qint64 now = clock.elapsed();
        if (lastFrame >= 0)
            maxGap = std::max(maxGap, now - lastFrame);
        lastFrame = now;
    });
    clock.start();
    // Counts the start of the clock as a tick, so a stall between the key press and the first real
    // tick is measured too.
    lastFrame = 0;
    ticker.start();
    QTest::keyClick(&view, Qt::Key_Return);
    if (!test::waitUntil([&] { return closed; }, 120'000))
        return 1;
    // The default query returns the first page, 100 rows as checked below. The clock is read after
    // it, so the time covers the import, the closing of the dialog and this read.
    const QList<LibraryChannel> rows = test::runTask(library.store().channels(ChannelQuery{}));
    const qint64 elapsed = clock.elapsed();
    measuring = false;
    if (rows.size() != 100)
        return 1;
    report(QStringLiteral("add-playlist-100k"), QStringLiteral("time"), elapsed / 1000.0, QStringLiteral("s"));
    report(QStringLiteral("add-playlist-100k"), QStringLiteral("ui-stall-max"), double(maxGap), QStringLiteral("ms"));
    report(QStringLiteral("add-playlist-100k"), QStringLiteral("frames"), double(frames), QStringLiteral("count"));
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("add-playlist-100k", addPlaylist100k);

}  // namespace nuvaro::bench
