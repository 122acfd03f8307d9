import QtQuick
import Nuvaro

// The frame of a bottom sheet: along the bottom edge of its route, at most 640 px wide, rounded
// at the top. Put it into a Route of kind Route.Sheet.
FocusScope {
    id: frame
    default property alias content: body.data
    property real maximumWidth: 640
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    width: Math.min(maximumWidth, parent ? parent.width : maximumWidth)
    height: Math.min(body.childrenRect.height + 48, (parent ? parent.height : 10000) * 0.9)

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: -28
        radius: 28
        color: Theme.dialog
        border.width: 1
        border.color: Theme.line
    }
    Rectangle { // drag handle
        width: 32; height: 4; radius: 2
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        color: Theme.onSurfaceVariant
        opacity: 0.4
    }
    Item {
        id: body
        anchors.fill: parent
        anchors.topMargin: 28
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 20
    }
}
