import QtQuick
import QtQuick.Templates as T
import Nuvaro
import Nuvaro.L10n

// What the player shows of the stream at the moment it was opened: the entry's name, then one
// line per known value. It does not refresh; Close (focused at once) closes it.
Route {
    id: route
    objectName: "player.information.dialog"
    kind: Route.Dialog

    property string name
    property var lines: []

    DialogFrame {
        focus: true
        title: L10n.t.playbackInformation
        Column {
            width: parent.width
            Text {
                objectName: "player.information.name"
                width: parent.width
                text: route.name
                color: Theme.onSurface
                font.pixelSize: 16
                font.weight: 600
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Item { width: 1; height: 16 }
            Repeater {
                model: route.lines
                delegate: Text {
                    required property string modelData
                    required property int index
                    objectName: "player.information.line" + index
                    width: parent.width
                    text: modelData
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
        }
        actions: [
            T.Button {
                id: closeButton
                objectName: "player.information.close"
                focus: true
                text: L10n.t.close
                focusPolicy: Qt.TabFocus
                leftPadding: 16
                rightPadding: 16
                topPadding: 10
                bottomPadding: 10
                implicitWidth: Math.max(64, implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding)
                Keys.onEnterPressed: route.close()
                Keys.onReturnPressed: route.close()
                onClicked: route.close()
                contentItem: Text {
                    text: closeButton.text
                    color: closeButton.activeFocus ? "white" : Theme.primary
                    font.pixelSize: 15
                    font.weight: 600
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                }
                background: Rectangle {
                    radius: 20
                    color: closeButton.activeFocus ? Theme.filledFocus : "transparent"
                    border.width: closeButton.activeFocus ? 3 : 0
                    border.color: "white"
                }
            }
        ]
    }
}
