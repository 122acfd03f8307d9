// Series figures: reading a large "get_series_info" reply; the series page over a loopback
// account, from the reply to the first frame of its hero; key repeat along a row of episode cards
// (the time from each key to the frame that shows it).

#include "bench.h"

#include "base/json.h"
#include "data/library_store.h"
#include "data/series_detail.h"
#include "desktop/desktop_window.h"
#include "features/series/series_page_state.h"
#include "features/ui/focus_registry.h"
#include "features/ui/navigator.h"
#include "features/ui/ui_engine.h"
#include "l10n/localized_texts.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

using namespace nuvaro;
using namespace nuvaro::bench;

namespace {

// A reply in the style of a long-running series: `seasons` seasons of `perSeason` episodes, each
// with the usual loosely typed fields (numbers as text, an info object with pictures, dates,
// plots and durations), seasons listed out of order.
QByteArray generatedSeriesReply(int seasons, int perSeason, const std::string& pictures = "https://img.example.net")
{
    Json reply = Json::object();
    reply["info"] = {{"name", "Generated series"},
                     {"plot", "A long story told over many seasons."},
                     {"cover", pictures + "/series/cover.jpg"},
                     {"backdrop_path", Json::array({pictures + "/series/backdrop.jpg"})},
                     {"genre", "Drama"},
                     {"releaseDate", "2001-09-01"},
                     {"rating", "8.1"},
                     {"tmdb", "4242"}};
    Json episodes = Json::object();
    int id = 100000;
    // Ids rise while the seasons count down: with 12 seasons of 50, season 12 has 100000 to 100049
    // and season 1 has 100550 to 100599. SeriesStage::start() serves pictures for this same range,
    // so a change of the first id has to be made in both places.
    for (int s = seasons; s >= 1; --s) {
        Json list = Json::array();
        for (int e = 1; e <= perSeason; ++e) {
            // The day stays between 1 and 28, so it exists in any month: episode 27 gets 28 and
            // episode 28 gets 1. Length and date are text, while the rating is a number.
            Json info = {{"movie_image", pictures + "/episodes/" + std::to_string(id) + ".jpg"},
                         {"plot", "Episode " + std::to_string(e) + " of season " + std::to_string(s)
                                      + ": things happen, and then more things happen to the same people."},
                         {"releasedate", "2010-01-" + std::to_string(1 + e % 28)},
                         {"duration_secs", std::to_string(2400 + e)},
                         {"duration", "00:40:00"},
                         {"rating", 7.5}};
            // Every third episode number is a JSON number and the others are text, and the titles
            // have spaces around them, so the reader has to cope with both forms and with
            // trimming. The id moves on once per episode.
            list.push_back({{"id", std::to_string(id++)},
                            {"episode_num", e % 3 == 0 ? Json(e) : Json(std::to_string(e))},
                            {"title", " Episode " + std::to_string(e) + " "},
                            {"container_extension", e % 5 == 0 ? "mkv" : "mp4"},
                            {"season", s},
                            {"added", "1690000000"},
                            {"info", info}});
        }
        episodes[std::to_string(s)] = list;
    }
    reply["episodes"] = episodes;
    return QByteArray::fromStdString(reply.dump());
}

int seriesParse5k(const Options& options)
{
    QByteArray body;
    if (!options.inputFile.isEmpty()) {
        QFile file(options.inputFile);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(options.inputFile));
            return 1;
        }
        body = file.readAll();
    } else {
        // 50 seasons of 100 episodes make the 5000 of the case's name. With --input the count
        // depends on the file.
        body = generatedSeriesReply(50, 100);
    }
    // The text is turned into JSON once, outside the timed loop, so the figures cover just the
    // step from JSON to SeriesDetail.
    const std::optional<Json> reply = parseJson(body);
    if (!reply) {
        std::fprintf(stderr, "the reply is not JSON\n");
        return 1;
    }

    std::vector<double> times;
    qsizetype episodes = 0;
    // An odd number of runs, so that the middle entry after sorting, index 4, is the median.
    for (int run = 0; run < 9; ++run) {
        const double start = nowSeconds();
        const SeriesDetail detail = parseSeriesDetail(*reply);
        times.push_back((nowSeconds() - start) * 1000.0);
        // Starts from zero in each run; otherwise nine runs would report 45000 episodes instead of
        // 5000.
        episodes = 0;
        for (const Season& s : detail.seasons)
            episodes += s.episodes.size();
    }
    std::sort(times.begin(), times.end());
    report(options.caseName, QStringLiteral("episodes"), double(episodes), QStringLiteral("episodes"));
    report(options.caseName, QStringLiteral("time"), times[times.size() / 2], QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("time-max"), times.back(), QStringLiteral("ms"));
    // A reply that is valid JSON but holds no episodes fails the case, as its times would say
    // little.
    return episodes > 0 ? 0 : 1;
}

// Nearest rank on a sorted copy: for 49 values and p = 0.95 the index is 0.95 * 48 + 0.5 = 46.1,
// cut to 46, the 47th smallest. No values give 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// An Xtream account on loopback answering "get_series_info" with a generated series (pictures
// from the same server), a library holding the account and one series folder of it, and a
// window with a navigator to push the series page into.
struct SeriesStage {
    // Members are destroyed from the last to the first, so the window and its pages go while the
    // library and the server they use still exist.
    test::HttpTestServer server;
    test::LibraryFixture library;
    QQuickView view;
    Navigator* navigator = nullptr;
    LibraryChannel folder;
    // When the provider was last asked for the series (bench clock, seconds); 0 before.
    std::atomic<double> askedAt{0};

    // Sets up the server, then the library, then the window, and returns false if the QML can't be
    // created, the navigator isn't found or the window doesn't become exposed and active. Call it
    // once, before push().
    bool start(int seasons, int perSeason)
    {
        // One small picture stands behind all the addresses; it is encoded once and the routes
        // below serve the same bytes.
        QImage still(640, 360, QImage::Format_RGB32);
        still.fill(QColor(40, 70, 110));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        still.save(&buffer, "JPEG", 80);
        // Picture addresses point at the loopback server too, so the page needs no outside
        // network.
        const std::string pictures = server.url(QStringLiteral("/img")).toString().toStdString();
        const QByteArray reply = generatedSeriesReply(seasons, perSeason, pictures);
        // The reply is built beforehand and captured as a copy, so generating it doesn't count as
        // provider time. Any request to this path gets the series, whatever its query says, and
        // each one moves askedAt forward.
        server.handle("/player_api.php", [this, reply](const test::HttpTestRequest&) {
            askedAt = nowSeconds();
            return test::HttpTestResponse::text(reply, "application/json");
        });
        server.route("/img/series/cover.jpg", test::HttpTestResponse::text(jpeg, "image/jpeg"));
        server.route("/img/series/backdrop.jpg", test::HttpTestResponse::text(jpeg, "image/jpeg"));
        // One route for each id that generatedSeriesReply() handed out, such as 100000 to 100599
        // for 12 seasons of 50.
        for (int id = 100000; id < 100000 + seasons * perSeason; ++id)
            server.route("/img/episodes/" + QByteArray::number(id) + ".jpg", test::HttpTestResponse::text(jpeg, "image/jpeg"));

        Source source;
        source.id = QStringLiteral("acc");
        source.name = QStringLiteral("Bench account");
        source.config = {{"type", "xtream"}, {"server", server.url(QStringLiteral("/")).toString().toStdString()},
                         {"username", "user"}, {"password", "secret"}};
        // "acc" is the id of the source above and ties the folder to that account. The handler
        // doesn't look at the request, so the ref has no effect on the answer.
        folder = test::makeChannel(QStringLiteral("folder"), QStringLiteral("Generated series"), QStringLiteral("Drama"),
                                   QStringLiteral("series"), QStringLiteral("acc"));
        folder.ref = QStringLiteral("77");
        library.insert(source, {folder});

        // Types and engine are made ready before the component below is compiled, since its text
        // uses them.
        LocalizedTexts::registerQmlTypes();
        prepareQmlEngine(view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1920, 1080);
        view.setColor(Qt::black);
        auto* component = new QQmlComponent(view.engine(), &view);
        component->setData("import QtQuick\nimport Nuvaro\nDesktopInput { systemWindow: DesktopWindow\n"
                           "  Navigator { objectName: \"nav\"; anchors.fill: parent; home: Component { Item {} } } }",
                           QUrl(QStringLiteral("qrc:/Nuvaro/BenchSeries.qml")));
        // Null if the text has an error or a type is unknown; the message then tells which.
        QObject* root = component->create();
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component->errorString()));
            return false;
        }
        view.setContent(component->url(), component, root);
        test::runTask(DesktopWindow::initialize(&view));
        // The navigator isn't the root here but a child of DesktopInput, so it is looked up by the
        // object name given in the text above.
        navigator = qobject_cast<Navigator*>(FocusRegistry::find(&view, QStringLiteral("nav")));
        view.show();
        view.requestActivate();
        // Keys and focus need an active window, so being exposed is not enough.
        return navigator && QTest::qWaitForWindowExposed(&view) && QTest::qWaitForWindowActive(&view);
    }

    // Pushes the series page; its state, which starts loading at once.
    SeriesPageState* push()
    {
        SeriesPageState::Setup setup;
        setup.store = &library.store();
        setup.channel = folder;
        // The state is made before the page that shows it, and until the route exists it belongs
        // to this function.
        auto* state = new SeriesPageState(std::move(setup));
        Route* route = navigator->push(QUrl(QStringLiteral("qrc:/Nuvaro/SeriesPage.qml")),
                                       {{QStringLiteral("state"), QVariant::fromValue<QObject*>(state)}});
        if (!route) {
            // Without a route there is no new owner, so the state is deleted here.
            delete state;
            return nullptr;
        }
        // From now on the state is destroyed with its route. The cases rely on this when they pop
        // the page and wait for the state to go.
        state->setParent(route);
        return state;
    }

    // sendEvent() delivers both events before it returns, but the effects may need further turns
    // of the event loop; callers wait for the focus they expect.
    void sendKey(int key, bool autoRepeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QGuiApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
        QGuiApplication::sendEvent(&view, &release);
    }
    QString focused() { return FocusRegistry::focusedName(&view); }
};

// A series of 12 seasons of 50 episodes: from the provider's reply (the moment the loopback
// server is asked) to the first frame that shows the loaded hero (its play control labelled).
int seriesPageOpen600(const Options& options)
{
    SeriesStage stage;
    if (!stage.start(12, 50))
        return 1;
    std::vector<double> times;
    for (int run = 0; run < 10; ++run) {
        // Cleared for each run, so that a time from the run before can't be taken for this one.
        stage.askedAt = 0;
        double shownAt = 0;
        bool loaded = false;
        SeriesPageState* state = stage.push();
        if (!state)
            return 1;
        // The check below and the wait after the pop both need to notice that the state has been
        // destroyed.
        QPointer<SeriesPageState> guard(state);
        QObject::connect(state, &SeriesPageState::loadFinished, &stage.view, [&] { loaded = true; });
        // Direct, so the time is taken at the swap itself and not when the event loop gets to it.
        // Just the first swap after loading counts, as shownAt is then no longer 0.
        auto swap = QObject::connect(&stage.view, &QQuickWindow::frameSwapped, &stage.view, [&] {
            if (loaded && shownAt == 0)
                shownAt = nowSeconds();
        }, Qt::DirectConnection);
        const bool shown = test::waitUntil([&] { return shownAt > 0; }, 20000);
        // The lambda writes to variables of this pass, so it has to go before they do.
        QObject::disconnect(swap);
        // A frame alone isn't proof: the load may have ended in failure, so the state and its 12
        // seasons are checked as well.
        if (!shown || !guard || !guard->loaded() || guard->seasonCount() != 12) {
            std::fprintf(stderr, "the series page did not load\n");
            return 1;
        }
        // The first run warms the engine's caches of the page's components.
        if (run > 0)
            times.push_back((shownAt - stage.askedAt) * 1000.0);
        stage.navigator->pop();
        // Waits for the old page to go, so that its teardown doesn't slow the next run.
        test::waitUntil([&] { return guard.isNull(); }, 5000);
        test::waitUntil([] { return false; }, 200);
    }
    // Nine times remain of the ten runs, so index 4 is the median.
    std::sort(times.begin(), times.end());
    report(options.caseName, QStringLiteral("time"), times[times.size() / 2], QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("time-max"), times.back(), QStringLiteral("ms"));
    return 0;
}

// The episodes page of a season of 50 cards; Right with key repeat at 30 presses a second along
// the whole row, each time from the key to the frame that shows it.
int seriesCardsScroll(const Options& options)
{
    SeriesStage stage;
    if (!stage.start(2, 50))
        return 1;
    SeriesPageState* state = stage.push();
    if (!state || !test::waitUntil([&] { return state->loaded(); }, 20000))
        return 1;
    // The keys below count from this control. Each move waits for the focus it should reach, since
    // a key sent too early would start from another place and upset the rest.
    if (!test::waitUntil([&] { return stage.focused() == QLatin1String("series.play"); }, 5000))
        return 1;
    stage.sendKey(Qt::Key_Down);
    stage.sendKey(Qt::Key_Down);
    if (!test::waitUntil([&] { return stage.focused() == QLatin1String("series.season.0"); }, 5000))
        return 1;
    stage.sendKey(Qt::Key_Down);
    if (!test::waitUntil([&] { return stage.focused() == QLatin1String("series.card.0"); }, 5000))
        return 1;
    // The pictures of the first cards have arrived and the slide has ended.
    test::waitUntil([] { return false; }, 800);

    std::vector<double> frames;
    QElapsedTimer clock;
    // Set with each key and cleared by the first swap after it, so a key adds no more than one
    // time even if several frames follow.
    bool waiting = false;
    QObject::connect(&stage.view, &QQuickWindow::frameSwapped, &stage.view, [&] {
        if (waiting) {
            frames.push_back(double(clock.nsecsElapsed()) / 1e6);
            waiting = false;
        }
    }, Qt::DirectConnection);
    // 49 moves lead from card 0 to card 49, the last of the 50.
    for (int i = 0; i < 49; ++i) {
        waiting = true;
        clock.start();
        // The first press is a fresh one and the rest are marked as repeats, with no release in
        // between, as from a key held down. The single release follows after the loop.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), i > 0);
        QGuiApplication::sendEvent(&stage.view, &press);
        QElapsedTimer wait;
        wait.start();
        // Lets events run until the frame arrives, for at most 100 ms. The row goes on even
        // without one, so the number of frames reported can be below 49.
        while (waiting && wait.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Fills the step up to 33 ms, about 30 keys a second: a frame after 12 ms leaves a wait of
        // 21 ms, and one after 40 ms leaves none.
        QTest::qWait(int(std::max<qint64>(0, 33 - wait.elapsed())));
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QGuiApplication::sendEvent(&stage.view, &release);
    const QString last = stage.focused();
    report(options.caseName, QStringLiteral("frame-time-p95"), percentile(frames, 0.95), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("frames"), double(frames.size()), QStringLiteral("count"));
    // Checked after the figures are printed: if keys were lost on the way, the focus isn't on the
    // last card, and the case fails although it has reported times.
    if (last != QLatin1String("series.card.49")) {
        std::fprintf(stderr, "the focus ended on %s\n", qPrintable(last));
        return 1;
    }
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("series-parse-5k", seriesParse5k);
// 12 seasons of 50 episodes give the 600 in the name.
NUVARO_BENCH_CASE("series-page-open-600", seriesPageOpen600);
NUVARO_BENCH_CASE("series-cards-scroll", seriesCardsScroll);
