import QtQuick
import QtQuick.Templates as T
import Nuvaro

// The guide grid's scroll bars: always shown while there is something to scroll, dragged or
// clicked with the mouse.
T.ScrollBar {
    id: bar
    policy: T.ScrollBar.AlwaysOn
    visible: bar.size < 1
    minimumSize: 0.05
    padding: 2
    implicitWidth: bar.orientation === Qt.Vertical ? 10 : 100
    implicitHeight: bar.orientation === Qt.Horizontal ? 10 : 100
    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: bar.pressed ? Theme.onSurface : Theme.withAlpha(Theme.onSurface, bar.hovered ? 0.6 : 0.4)
    }
    background: Rectangle {
        radius: 5
        color: Theme.withAlpha(Theme.onSurface, 0.08)
    }
}
