import QtQuick
import QtQuick.Layouts
import Nuvaro
import Nuvaro.L10n

// The web-account card of the settings: the link's phase, its problem, the running refresh with
// its progress, the playlists that failed, and the actions (link, show the code again, cancel,
// sync now, unlink).
Card {
    id: card
    objectName: "cloud.card"
    property QtObject controller
    property string deviceName
    readonly property CloudCardState cardState: st
    implicitWidth: 480
    implicitHeight: column.implicitHeight + topPadding + bottomPadding

    CloudCardState {
        id: st
        controller: card.controller
        deviceName: card.deviceName
    }

    contentItem: Column {
        id: column
        spacing: 0
        Text {
            objectName: "cloud.title"
            width: parent.width
            text: L10n.t.cloudTitle
            color: Theme.onSurface
            font.pixelSize: 20
            font.bold: true
        }
        Item { width: 1; height: 8 }
        Text {
            objectName: "cloud.problem"
            visible: st.problem.length > 0
            width: parent.width
            text: st.problem
            textFormat: Text.PlainText
            color: Theme.error
            wrapMode: Text.Wrap
            font.pixelSize: 14
        }
        Item { width: 1; height: st.problem.length > 0 ? 8 : 0 }

        // Unlinked and pairing.
        Column {
            width: parent.width
            visible: st.phase !== 2
            spacing: 12
            Text {
                objectName: "cloud.phaseText"
                width: parent.width
                text: st.phase === 1 ? L10n.t.cloudPairing : L10n.t.cloudUnlinked
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                font.pixelSize: 14
            }
            FilledButton {
                objectName: st.phase === 1 ? "cloud-show-code" : "cloud.link"
                x: LayoutMirroring.enabled ? parent.width - width : 0
                icon.name: "qr_code"
                text: L10n.t.cloudLink
                onClicked: st.link(card)
            }
            CloudTextButton {
                objectName: "cloud.cancel"
                x: LayoutMirroring.enabled ? parent.width - width : 0
                visible: st.phase === 1
                text: L10n.t.cancel
                onClicked: st.cancelPairing()
            }
        }

        // Linked.
        Column {
            width: parent.width
            visible: st.phase === 2
            spacing: 0
            Text {
                objectName: "cloud.phaseText.linked"
                width: parent.width
                text: L10n.t.cloudLinked
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                font.pixelSize: 14
            }
            Column {
                objectName: "cloud.progress"
                visible: st.busy
                width: parent.width
                spacing: 8
                topPadding: 8
                Rectangle {
                    id: track
                    width: parent.width
                    height: 4
                    radius: 2
                    color: Theme.withAlpha(Theme.primary, 0.24)
                    clip: true
                    Rectangle {
                        id: runner
                        width: track.width / 3
                        height: 4
                        radius: 2
                        color: Theme.primary
                        NumberAnimation on x {
                            running: st.busy && card.visible
                            from: -runner.width
                            to: track.width
                            duration: 1200
                            loops: Animation.Infinite
                        }
                    }
                }
                Text {
                    objectName: "cloud.progressLine"
                    visible: st.progressLine.length > 0
                    width: parent.width
                    text: st.progressLine
                    textFormat: Text.PlainText
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                }
                Text {
                    objectName: "cloud.itemsLine"
                    x: LayoutMirroring.enabled ? parent.width - width : 0
                    visible: st.itemsLine.length > 0
                    text: st.itemsLine
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 13
                }
            }
            Column {
                objectName: "cloud.failures"
                visible: st.failureLines.length > 0
                width: parent.width
                topPadding: 8
                spacing: 8
                Repeater {
                    model: st.failureLines
                    Text {
                        required property string modelData
                        width: parent.width
                        text: modelData
                        textFormat: Text.PlainText
                        color: Theme.error
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                    }
                }
                Text {
                    width: parent.width
                    text: L10n.t.cloudCachedKept
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                }
            }
            Text {
                objectName: "cloud.completed"
                visible: st.completed
                topPadding: 8
                width: parent.width
                text: L10n.t.cloudSyncDone
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                font.pixelSize: 13
            }
            Item { width: 1; height: 4 }
            Text {
                width: parent.width
                text: L10n.t.cloudUnlinkNote
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                font.pixelSize: 12
            }
            Item { width: 1; height: 12 }
            Flow {
                width: parent.width
                spacing: 8
                OutlinedButton {
                    objectName: "cloud.sync"
                    icon.name: "sync"
                    text: st.busy ? L10n.t.cloudSyncing : L10n.t.cloudSync
                    enabled: !st.busy
                    onClicked: st.sync()
                }
                CloudTextButton {
                    objectName: "cloud.unlink"
                    text: L10n.t.cloudUnlink
                    onClicked: st.unlink()
                }
            }
        }
    }
}
