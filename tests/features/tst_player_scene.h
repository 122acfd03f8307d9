#pragma once
// The window the player tests push their pages into: the desktop input layer over a navigator
// with a plain home page, as in the application.
#include "tst_ui_kit_scene.h"

#include "desktop/desktop_window.h"
#include "features/player/player_page_controller.h"
#include "features/ui/navigator.h"
#include "support/test_env.h"

namespace nuvaro::test {

inline const QByteArray playerAppScene = R"(
DesktopInput {
    systemWindow: DesktopWindow
    Navigator {
        objectName: "nav"
        anchors.fill: parent
        home: Component { Item { OutlinedButton { objectName: "home"; text: "Home"; x: 40; y: 40 } } }
    }
}
)";

// Loads that window, sets it up as the desktop window and shows it.
inline bool startPlayerScene(Scene& scene)
{
    if (!scene.load(playerAppScene))
        return false;
    runTask(DesktopWindow::initialize(&scene.view));
    return scene.show();
}

// Pushes a player page for `first` (zapping through `list`) onto that window's navigator, with
// the sound going nowhere and no wake lock.
inline PlayerPageController* pushTestPlayer(Scene& scene, PlayerStore& store, const LibraryChannel& first,
                                            const QList<LibraryChannel>& list,
                                            std::optional<SkipSource> skip = std::nullopt)
{
    auto* nav = qobject_cast<Navigator*>(scene.item(QStringLiteral("nav")));
    PlayerPageController::Setup setup;
    setup.store = &store;
    setup.channel = first;
    setup.channels = list;
    setup.skipSource = std::move(skip);
    setup.playerConfiguration.audioOutput = QStringLiteral("null");
    setup.wakeLock = [](bool) {};
    Route* route = PlayerPageController::push(nav, std::move(setup));
    return route ? route->findChild<PlayerPageController*>() : nullptr;
}

}  // namespace nuvaro::test
