import QtQuick
import Nuvaro
import Nuvaro.L10n

// The search over the library: one field whose changes apply after a pause of 250 ms; submitting
// applies at once and closes; the clear button empties the search and stays open.
Item {
    id: overlay
    objectName: "shell.searchOverlay"
    required property ShellState shellState
    anchors.fill: parent

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40
        width: Math.min(900, parent.width - 48)
        height: 72
        radius: 20
        color: Theme.dialog
        Row {
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 12
            spacing: 12
            Icon { name: "search"; anchors.verticalCenter: parent.verticalCenter; color: Theme.onSurfaceVariant }
            TextInput {
                id: field
                objectName: "shell.searchField"
                width: parent.width - 100
                anchors.verticalCenter: parent.verticalCenter
                text: overlay.shellState.searchFieldText
                color: Theme.onSurface
                font.pixelSize: 22
                focus: true
                selectByMouse: true
                onTextEdited: overlay.shellState.searchEdited(text)
                onAccepted: {
                    overlay.shellState.searchSubmitted(text)
                    var p = overlay.parent
                    while (p && p.kind === undefined)
                        p = p.parent
                    if (p)
                        p.close()
                }
                Text {
                    visible: field.text.length === 0
                    text: L10n.t.search
                    color: Theme.onSurfaceVariant
                    font: field.font
                }
            }
            IconButton {
                objectName: "shell.searchClear"
                visible: field.text.length > 0
                icon.name: "close"
                text: L10n.t.clearSearch
                anchors.verticalCenter: parent.verticalCenter
                onClicked: overlay.shellState.clearSearch()
            }
        }
    }
    Component.onCompleted: field.forceActiveFocus()
}
