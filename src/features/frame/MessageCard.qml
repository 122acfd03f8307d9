import QtQuick
import Nuvaro
import Nuvaro.L10n

// One device message over the whole program: a dark barrier that a click does not dismiss and,
// centred on it, a card with the message and a Close button, which has the focus. Escape closes
// it; the focus stays inside the card while it shows.
FocusScope {
    id: card
    objectName: "message.card"
    property string body
    signal closeRequested()
    Accessible.role: Accessible.AlertMessage
    Accessible.name: L10n.t.messageTitle

    // The barrier takes every pointer event and does nothing with it.
    MouseArea {
        objectName: "message.barrier"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: function(wheel) { wheel.accepted = true }
        Rectangle { anchors.fill: parent; color: "#CC000000" }
    }

    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier) {
            card.closeRequested()
        }
        // Nothing below the card sees a key while it shows.
        event.accepted = true
    }

    Rectangle {
        id: panel
        objectName: "message.panel"
        anchors.centerIn: parent
        width: Math.min(760, parent.width - 48)
        height: Math.min(flick.contentHeight + 64, parent.height - 48)
        radius: 20
        color: Theme.surface
        // Elevation without shaders: a soft shadow under the card.
        Rectangle {
            z: -1
            x: 2; y: 8; width: parent.width - 4; height: parent.height
            radius: 20
            color: "#66000000"
        }
        Flickable {
            id: flick
            anchors.fill: parent
            anchors.margins: 32
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: column
                width: flick.width
                Row {
                    spacing: 12
                    Icon { name: "campaign"; size: 32; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "message-title"
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.t.messageTitle
                        textFormat: Text.PlainText
                        font.pixelSize: 22
                        color: Theme.onSurface
                    }
                }
                Item { width: 1; height: 20 }
                Text {
                    objectName: "message-body"
                    width: parent.width
                    text: card.body
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    font.pixelSize: 28
                    color: Theme.onSurface
                }
                Item { width: 1; height: 28 }
                Item {
                    width: parent.width
                    height: close.height
                    FilledButton {
                        id: close
                        objectName: "message-close"
                        anchors.right: parent.right
                        leftPadding: 16
                        rightPadding: 16
                        topPadding: 8
                        bottomPadding: 8
                        text: L10n.t.close
                        focus: true
                        Keys.onSelectPressed: card.closeRequested()
                        onClicked: card.closeRequested()
                    }
                }
            }
        }
    }
}
