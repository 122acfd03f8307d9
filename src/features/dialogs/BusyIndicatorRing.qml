import QtQuick
import Nuvaro

// A turning ring: the circular progress indicator of the dialogs.
Item {
    id: ring
    property real size: 36
    implicitWidth: size
    implicitHeight: size
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 4
        border.color: Theme.withAlpha(Theme.primary, 0.25)
    }
    Rectangle {
        width: 8
        height: 8
        radius: 4
        color: Theme.primary
        x: ring.width / 2 - 4
        y: 0
    }
    RotationAnimation on rotation {
        running: ring.visible && Motion.enabled
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
    }
}
