import QtQuick
import Nuvaro

// A small turning ring.
Item {
    id: ring
    width: 40
    height: 40
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 4
        border.color: Theme.withAlpha(Theme.primary, 0.25)
    }
    Rectangle {
        width: 10
        height: 10
        radius: 5
        color: Theme.primary
        x: ring.width / 2 - 5 + (ring.width / 2 - 2) * Math.cos(angle.value)
        y: ring.height / 2 - 5 + (ring.height / 2 - 2) * Math.sin(angle.value)
        QtObject { id: angle; property real value: 0 }
    }
    NumberAnimation {
        target: angle
        property: "value"
        from: 0
        to: 2 * Math.PI
        duration: 1000
        loops: Animation.Infinite
        running: ring.visible && Motion.enabled
    }
}
