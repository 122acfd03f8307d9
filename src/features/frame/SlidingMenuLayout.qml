import QtQuick
import Nuvaro

// The side menu beside the page area. Hiding the menu slides the page area over it (480 ms,
// ease-in-out); the menu leaves faster than the page follows, by up to `parallax` pixels, and a
// hidden menu lies wholly off screen, takes no pointer input and no focus. The menu stays laid
// out at its full width while it slides and while hidden.
Item {
    id: layout
    // The menu panel's content and the page area's content.
    property alias menu: menuSlot.data
    default property alias page: pageSlot.data
    property real parallax: 0
    property real menuWidth: 0
    property real panelWidth: menuWidth
    property bool hidden: false
    property bool animating: false
    // The slide's current position: 0 hidden … menuWidth shown.
    property real value: hidden ? 0 : menuWidth
    readonly property var geometry: MenuSlide.geometry(layout.value, layout.menuWidth, layout.parallax,
                                                       layout.hidden, layout.animating)
    readonly property bool menuLive: !layout.hidden
    readonly property bool mirrored: layout.LayoutMirroring.enabled
    clip: true

    Behavior on value {
        NumberAnimation {
            id: slide
            duration: Motion.ms(480)
            easing.type: Easing.InOutCubic
            onRunningChanged: if (!running && layout.animating) layout.animating = false
        }
    }
    onHiddenChanged: if (Motion.enabled) layout.animating = true

    Item {
        id: menuClip
        objectName: "main-menu-viewport"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: layout.menuWidth > 0 ? layout.geometry.clipWidth : 0
        clip: true
        visible: layout.menuWidth > 0 && (layout.menuLive || layout.animating)
        Item {
            id: menuSlot
            anchors.left: parent.left
            anchors.leftMargin: -layout.geometry.panelShift
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: layout.panelWidth
            enabled: layout.menuLive
            Accessible.ignored: !layout.menuLive
        }
    }
    Item {
        id: pageSlot
        objectName: "page-area"
        anchors.left: parent.left
        anchors.leftMargin: layout.geometry.pageX
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        transform: Translate { x: (layout.mirrored ? -1 : 1) * layout.geometry.pageShift }
    }
}
