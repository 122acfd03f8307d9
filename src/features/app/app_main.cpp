#include "features/app/app_main.h"

#include "desktop/desktop_window.h"
#include "features/app/app_state.h"
#include "features/ui/ui_engine.h"
#include "l10n/localized_texts.h"

#include "data/library_store.h"
#include "features/player/player_page_controller.h"
#include "playback/media_layer.h"

#include <QCoroTimer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

namespace nuvaro {

namespace {

void initializeMedia()
{
    static const bool ready = initializeMediaLayer();
    if (!ready)
        qWarning("the media layer could not be initialised");
}

// Opens the store and proves it with its first query; none when either fails, with the
// database closed again.
QCoro::Task<std::unique_ptr<LibraryStore>> openLibrary(LibraryStore::OpenOptions options)
{
    std::unique_ptr<LibraryStore> store;
    bool failed = false;
    try {
        store = co_await LibraryStore::open(options);
        co_await store->count();
    } catch (...) {
        failed = true;
    }
    if (failed) {
        if (store) {
            try {
                co_await store->database().close();
            } catch (...) {
            }
        }
        store.reset();
    }
    co_return store;
}

// Destroys the screens, waits for the players' last writes and shutdowns, then closes the store
// after the jobs issued before.
QCoro::Task<> finishRun(QPointer<QQuickView> window, QPointer<AppState> state)
{
    using namespace std::chrono_literals;
    if (window) {
        if (QQuickItem* root = window->rootObject())
            delete root;
    }
    while (PlayerPageController::disposalsRunning() > 0)
        co_await QCoro::sleepFor(5ms);
    if (state && state->store()) {
        try {
            co_await state->store()->database().close();
        } catch (...) {
        }
    }
}

}  // namespace

void closeApplication(QQuickView* view, std::chrono::milliseconds limit)
{
    QPointer<QQuickView> window(view);
    QPointer<AppState> state = appStateOf(view);
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    // Shared with the task, which may go on after the limit has passed.
    auto finished = std::make_shared<bool>(false);
    auto run = [](QPointer<QQuickView> w, QPointer<AppState> s, std::shared_ptr<bool> done,
                  QPointer<QEventLoop> l) -> QCoro::Task<> {
        co_await finishRun(w, s);
        *done = true;
        if (l)
            l->quit();
    };
    run(window, state, finished, waiting);
    if (!*finished) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!*finished)
        qWarning("the run did not finish in time: exiting without the last writes");
}

QCoro::Task<> startApplication(QQuickView* view, StartOptions options)
{
    QPointer<QQuickView> window(view);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    // Closing the window ends the event loop; the run is finished before the loop returns,
    // while events can still be handled.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, view,
                     [window]() {
                         if (window)
                             closeApplication(window);
                     });
    // 1. The toolkit binding: the module on the engine's import path, the texts' QML types.
    prepareQmlEngine(view->engine());
    LocalizedTexts::registerQmlTypes();
    // 2. The media layer, once, before any player.
    initializeMedia();
    // 3. The window: shown and focused before the library is opened.
    co_await DesktopWindow::initialize(view);
    // 4.–6. The library.
    std::unique_ptr<LibraryStore> store = co_await openLibrary(options.store);
    if (!window)
        co_return;
    // 7. The root component with the store (or none).
    QQmlEngine* engine = window->engine();
    auto* state = new AppState(std::move(store), engine, window);
    auto* component = new QQmlComponent(engine, QUrl(QString::fromLatin1("qrc:/Nuvaro/Main.qml")), window);
    if (component->isError()) {
        // Creating from a component with errors crashes in this Qt version.
        qWarning("the root component could not be loaded: %s", qPrintable(component->errorString()));
        co_return;
    }
    QObject* root = component->createWithInitialProperties({{QString::fromLatin1("appState"), QVariant::fromValue(state)}});
    if (!root) {
        qWarning("the root component could not be created: %s", qPrintable(component->errorString()));
        co_return;
    }
    QObject::connect(root, &QObject::destroyed, state, [state]() { state->setShown(false); });
    window->setContent(component->url(), component, root);
    // The stored appearance is restored after the first frame has been built with the initial one.
    state->load();
}

AppState* appStateOf(QQuickView* view)
{
    if (!view || !view->rootObject())
        return nullptr;
    return qobject_cast<AppState*>(view->rootObject()->property("appState").value<QObject*>());
}

}  // namespace nuvaro
