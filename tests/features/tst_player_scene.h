#pragma once
// The window the player tests push their pages into: the desktop input layer over a navigator
// with a plain home page, as in the application.
#include "tst_ui_kit_scene.h"

#include "desktop/desktop_window.h"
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

}  // namespace nuvaro::test
