import QtQuick
import Nuvaro

// The player page of an opened entry. Its controller is made when the page is built, so that a
// page built again (the parental guard rebuilds its content each time the lock opens) plays
// afresh instead of reusing a controller that was disposed of with the earlier page.
FocusScope {
    id: holder
    objectName: "opening.player"
    property PlayerLaunch launch
    focus: true

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
    }
    function build() {
        if (holder.launch && loader.status === Loader.Null)
            loader.setSource("qrc:/Nuvaro/PlayerPage.qml", { controller: holder.launch.make() })
    }
    onLaunchChanged: build()
    Component.onCompleted: build()
}
