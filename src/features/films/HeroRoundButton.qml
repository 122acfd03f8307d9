import QtQuick
import Nuvaro

// A round button of the top-ten hero: white on translucent white, black on white while focused.
// Select, Enter and Return press it; extraKey (a function of the key event) may take other keys.
Rectangle {
    id: button
    property string icon
    property string label
    property var extraKey: null
    signal pressed()
    signal focused()
    activeFocusOnTab: true
    height: 46
    width: Math.max(46, row.implicitWidth + (label.length > 0 ? 40 : 0))
    radius: 30
    color: activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.16)
    Behavior on color { ColorAnimation { duration: Motion.ms(120) } }
    onActiveFocusChanged: if (activeFocus) button.focused()

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Icon {
            name: button.icon
            size: 24
            color: button.activeFocus ? "black" : "white"
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: button.label.length > 0
            text: button.label
            color: button.activeFocus ? "black" : "white"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    // A mouse area keeps the press inside the shelves' list, which still takes over a drag.
    MouseArea {
        anchors.fill: parent
        onClicked: button.pressed()
    }
    Keys.onPressed: function(event) {
        if (!event.isAutoRepeat && (event.key === Qt.Key_Select || event.key === Qt.Key_Return
                                    || event.key === Qt.Key_Enter)) {
            button.pressed()
            event.accepted = true
            return
        }
        if (button.extraKey)
            event.accepted = button.extraKey(event) === true
    }
}
