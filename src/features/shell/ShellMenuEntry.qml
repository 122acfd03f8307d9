import QtQuick
import QtQuick.Templates as T
import Nuvaro

// One entry of the side menu: the page's icon and title. Focused it takes the TV look's focus fill
// (white with black content on dark themes); the current page's entry is light blue with a blue
// bar at its start edge (the left, the right in a right-to-left layout).
T.ItemDelegate {
    id: entry
    required property int page
    required property ShellState shellState
    property string title
    readonly property bool current: entry.shellState.currentPage === entry.page
    readonly property var icons: ["history", "live_tv", "movie", "video_library", "star_outline", "view_timeline", "tune"]
    objectName: "shell.menu." + entry.page
    width: 204
    x: 8
    height: 52
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Accessible.name: entry.title
    Component.onCompleted: entry.shellState.setMenuEntry(entry.page, entry)
    onClicked: entry.shellState.navigate(entry.page, true)
    Keys.onEnterPressed: entry.shellState.navigate(entry.page, true)
    Keys.onReturnPressed: entry.shellState.navigate(entry.page, true)

    readonly property color contentColor: entry.activeFocus ? Theme.onFocus
                                          : entry.current ? Theme.menuCurrent : Theme.menuText
    background: Rectangle {
        radius: 26
        color: entry.activeFocus ? Theme.focusFill : entry.hovered ? Theme.withAlpha("white", 0.08) : "transparent"
        Rectangle {
            objectName: "shell.menu.bar"
            visible: entry.current && !entry.activeFocus
            anchors.left: parent.left
            width: 4
            height: parent.height - 16
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.menuBar
        }
    }
    contentItem: Row {
        leftPadding: 16
        rightPadding: 16
        spacing: 14
        Icon {
            name: entry.icons[entry.page]
            color: entry.contentColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: entry.title
            color: entry.contentColor
            font.pixelSize: 16
            elide: Text.ElideRight
            width: 140
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
