#pragma once
// The library shell in the real application window over a real library file, with loopback
// media, for the tests of opening content and of remote navigation.

#include "tst_ui_kit_scene.h"

#include "data/keychain_store.h"
#include "data/parental_control.h"
#include "features/app/app_main.h"
#include "features/app/app_state.h"
#include "features/player/player_page_controller.h"
#include "features/shell/opening_content.h"
#include "features/shell/shell_state.h"
#include "features/ui/motion.h"
#include "features/ui/navigator.h"
#include "playback/media_layer.h"
#include "support/library_fixtures.h"
#include "support/media_fixtures.h"

#include <QQmlComponent>
#include <QQuickView>
#include <QTest>

#include <functional>

namespace nuvaro::test {

inline LibraryChannel mediaEntry(const QString& id, const QString& group, const QString& kind, const QString& url,
                                 const QString& sourceId = QStringLiteral("src"), bool favorite = true)
{
    LibraryChannel c = makeChannel(id, QStringLiteral("Entry ") + id, group, kind, sourceId);
    c.url = url;
    c.favorite = favorite;
    return c;
}

// One short transport-stream clip served on loopback, for the players these tests open. Made
// once per test program (in initTestCase), with animations off and the media layer ready.
struct ServedClip {
    std::unique_ptr<MediaFolder> media;
    std::unique_ptr<MediaHttpServer> server;

    bool start()
    {
        Motion::instance()->setEnabled(false);
        if (!initializeMediaLayer())
            return false;
        media = std::make_unique<MediaFolder>();
        if (media->transportStream(QStringLiteral("clip.ts"), 160, 120, 60).isEmpty())
            return false;
        server = std::make_unique<MediaHttpServer>(media->path());
        return true;
    }
    QString url() const { return server->url(QStringLiteral("/clip.ts")); }
};

// Awaits a task into a flag and a value, for tasks that stay pending while a test acts.
template <typename T>
struct Pending {
    bool done = false;
    T value{};
};
template <>
struct Pending<void> {
    bool done = false;
};

inline QCoro::Task<> track(QCoro::Task<bool> task, std::shared_ptr<Pending<bool>> out)
{
    out->value = co_await std::move(task);
    out->done = true;
}
inline QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<Pending<void>> out)
{
    co_await std::move(task);
    out->done = true;
}

struct ShellApp {
    QQuickView view;
    QPointer<QQuickItem> shell;
    std::function<void(PlayerPageController::Setup&)> moreSetup;

    explicit ShellApp(KeychainStore& keychain)
    {
        view.resize(1280, 720);
        StartOptions options;
        options.store.keychain = &keychain;
        runTask(startApplication(&view, options));
        view.requestActivate();
        if (!QTest::qWaitForWindowActive(&view))
            qWarning("the window did not become active");
        mount();
        // Players of the tests play without sound and hold no wake lock; a test may add to the
        // setup of its pages through `moreSetup`.
        if (OpeningContent* o = opening())
            o->setPlayerSetupHook([this](PlayerPageController::Setup& setup) {
                setup.playerConfiguration.audioOutput = QStringLiteral("null");
                setup.wakeLock = [](bool) {};
                if (moreSetup)
                    moreSetup(setup);
            });
    }
    ~ShellApp()
    {
        if (Navigator* nav = navigator())
            nav->popUntil([](Route*) { return false; });
        waitUntil([&] { return !view.findChild<PlayerPageController*>(); });
        if (ShellState* s = state()) {
            s->dispose();
            waitUntil([&] { return s->runningTasks() == 0 && s->store()->activeReaders() == 0; });
        }
    }

    // The shell inside the root application's frame, which makes it once the library is open.
    void mount()
    {
        QVERIFY(waitUntil([&] { return (shell = FocusRegistry::find(&view, "shell.library")) != nullptr; }));
        shell->forceActiveFocus();
    }
    ShellState* state() const { return shell ? shell->property("shellState").value<ShellState*>() : nullptr; }
    OpeningContent* opening() const { return state() ? state()->opening() : nullptr; }
    ParentalControl* parental() const { return state() ? state()->parental() : nullptr; }
    Navigator* navigator() const { return state() ? state()->navigator() : nullptr; }
    int depth() const { return navigator() ? navigator()->depth() : 0; }
    QQuickItem* item(const QString& name) { return FocusRegistry::find(&view, name); }
    QString focused() { return FocusRegistry::focusedName(&view); }
    void type(const QString& text)
    {
        for (QChar c : text)
            QTest::keyClick(&view, char(c.toLatin1()));
    }
    bool settled()
    {
        return waitUntil([&] {
            ShellState* s = state();
            return s && !s->loading() && !s->sectionLoading() && s->runningTasks() == 0;
        });
    }
    // The controller of the player shown on the top route, or none.
    PlayerPageController* topPlayer() const
    {
        Navigator* nav = navigator();
        if (!nav || nav->depth() < 2)
            return nullptr;
        PlayerLaunch* launch = nav->top()->findChild<PlayerLaunch*>();
        return launch ? launch->current() : nullptr;
    }
    PlayerLaunch* topLaunch() const
    {
        Navigator* nav = navigator();
        return nav && nav->depth() >= 2 ? nav->top()->findChild<PlayerLaunch*>() : nullptr;
    }
};

}  // namespace nuvaro::test
