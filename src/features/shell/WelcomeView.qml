import QtQuick
import Nuvaro
import Nuvaro.L10n

// The empty library: what the program is, the way to add a playlist (the content entry) and a
// note on where the secrets are kept. Up from the add button goes to the header's search.
Flickable {
    id: welcome
    objectName: "shell.welcome"
    required property ShellState shellState
    signal addRequested()
    contentHeight: column.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        // 32 from the start edge (the right one in a mirrored layout); each item below keeps to it.
        x: LayoutMirroring.enabled ? welcome.width - width - 32 : 32
        y: 24
        width: Math.min(640, welcome.width - 64)
        spacing: 18
        Rectangle {
            anchors.left: parent.left
            width: 88
            height: 88
            radius: 24
            color: Theme.withAlpha(Theme.primary, 0.16)
            Icon { anchors.centerIn: parent; name: "play_arrow"; size: 56; color: Theme.primary }
        }
        Text {
            text: L10n.t.welcome
            color: Theme.onSurface
            font.pixelSize: 36
            font.bold: true
            wrapMode: Text.Wrap
            width: parent.width
        }
        Text {
            text: L10n.t.welcomeBody
            color: Theme.onSurfaceVariant
            font.pixelSize: 16
            wrapMode: Text.Wrap
            anchors.left: parent.left
            width: Math.min(580, parent.width)
        }
        Row {
            objectName: "shell.welcome.progress"
            visible: welcome.shellState.cloudBusy
            anchors.left: parent.left
            spacing: 10
            ProgressRing { width: 20; height: 20; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: L10n.t.refreshing
                color: Theme.onSurfaceVariant
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        FilledButton {
            id: addButton
            objectName: "shell.welcome.add"
            anchors.left: parent.left
            icon.name: "add"
            text: L10n.t.addPlaylist
            onClicked: welcome.addRequested()
            onVisibleChanged: if (visible) welcome.shellState.contentEntry = addButton
            Component.onCompleted: if (welcome.visible) welcome.shellState.contentEntry = addButton
            Keys.onPressed: function(event) {
                if (event.key === Qt.Key_Up)
                    event.accepted = welcome.shellState.upToHeader(event.key)
            }
        }
        WelcomeLink {
            anchors.left: parent.left
            width: Math.min(580, parent.width)
            shellState: welcome.shellState
        }
        FocusNote {
            objectName: "shell.welcome.note"
            anchors.left: parent.left
            width: Math.min(580, parent.width)
            Row {
                spacing: 14
                width: parent.width
                Icon { name: "shield"; color: Theme.primary }
                Column {
                    width: parent.width - 40
                    spacing: 4
                    Text { text: L10n.t.localOnly; color: Theme.onSurface; font.pixelSize: 16; font.bold: true }
                    Text {
                        width: parent.width
                        text: L10n.t.localStorageBody
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
