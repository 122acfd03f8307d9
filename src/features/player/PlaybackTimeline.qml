import QtQuick
import QtQuick.Templates as T
import Nuvaro
import Nuvaro.L10n

// The seek bar: elapsed time, slider and total for films and episodes; in live mode the distance
// behind the live edge, a slider over the live window and a go-live button. It seeks only
// through seekRequested; Arrow Up and Down leave it through the handlers in `intents`.
Item {
    id: timeline
    objectName: "player.timeline"

    property real position: 0      // ms; in live mode from the start of the window
    property real duration: 0      // ms; in live mode the window's length
    property bool live: false
    // { controls: function(), options: function(), key: function(event) } of whoever holds the
    // timeline, or null; key takes the keys that belong to the holder rather than to a button.
    property var intents: null

    signal seekRequested(real positionMs)
    signal goLiveRequested()

    // A value shown instead of position while dragging or right after a key seek.
    property var dragValue: null
    property bool dragging: false

    readonly property real maximum: Math.max(0, duration)
    readonly property bool seekable: maximum > 0
    readonly property real shownValue: {
        const v = dragValue !== null ? dragValue : position
        return Math.max(0, Math.min(v, seekable ? maximum : 1))
    }
    readonly property real lag: position < duration ? duration - position : 0
    readonly property bool atLiveEdge: Math.trunc(lag / 1000) < 5

    implicitHeight: 40
    implicitWidth: 600

    onPositionChanged: if (!dragging) dragValue = null

    function pad(n) { return n < 10 ? "0" + n : "" + n }
    function playbackTime(ms) {
        let s = Math.trunc(ms / 1000)
        s = Math.max(0, Math.min(s, 1099511627776))
        if (s < 3600)
            return Math.floor(s / 60) + ":" + pad(s % 60)
        return Math.floor(s / 3600) + ":" + pad(Math.floor((s % 3600) / 60)) + ":" + pad(s % 60)
    }

    function handleKey(event) {
        if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
            const handler = intents ? (event.key === Qt.Key_Down ? intents.controls : intents.options) : null
            if (handler) {
                handler()
                event.accepted = true
            } else {
                event.accepted = false
            }
            return
        }
        if (!seekable || (event.key !== Qt.Key_Left && event.key !== Qt.Key_Right)) {
            event.accepted = false
            return
        }
        const step = (event.isAutoRepeat ? 60000 : 30000) * (event.key === Qt.Key_Left ? -1 : 1)
        const target = Math.max(0, Math.min(shownValue + step, maximum))
        dragValue = target
        seekRequested(Math.round(target))
        event.accepted = true
    }

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 8

        Text {
            id: leftText
            objectName: "player.timeline.elapsed"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(implicitWidth, 44)
            color: "white"
            font.pixelSize: 13
            text: timeline.live ? (timeline.atLiveEdge ? "" : "\u2212" + timeline.playbackTime(timeline.lag))
                                : timeline.seekable ? timeline.playbackTime(Math.round(timeline.shownValue))
                                                    : timeline.playbackTime(timeline.position)
        }

        T.Slider {
            id: slider
            objectName: "player.timeline.slider"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - leftText.width - right.width - 2 * row.spacing
            height: 28
            from: 0
            to: timeline.seekable ? timeline.maximum : 1
            value: timeline.shownValue
            enabled: timeline.seekable
            focusPolicy: Qt.StrongFocus
            live: true
            Accessible.name: L10n.t.playbackPosition
            Accessible.description: timeline.playbackTime(Math.round(slider.value))
            Keys.priority: Keys.BeforeItem
            Keys.onPressed: (event) => timeline.handleKey(event)

            onPressedChanged: {
                if (pressed) {
                    timeline.dragging = true
                    timeline.dragValue = slider.value
                } else if (timeline.dragging) {
                    timeline.dragging = false
                    timeline.seekRequested(Math.round(slider.value))
                    timeline.dragValue = null
                }
            }
            onMoved: if (timeline.dragging) timeline.dragValue = slider.value

            background: Item {
                x: slider.leftPadding
                width: slider.availableWidth
                height: slider.height
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 2
                    color: Qt.rgba(1, 1, 1, 0.3)
                }
                Rectangle { // the played part, from the start edge (the right one when mirrored)
                    anchors.verticalCenter: parent.verticalCenter
                    x: slider.mirrored ? parent.width - width : 0
                    width: slider.position * parent.width
                    height: 2
                    color: slider.enabled ? "#3B6FF0" : Qt.rgba(1, 1, 1, 0.3)
                }
            }
            handle: Item {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: (slider.height - height) / 2
                width: 28
                height: 28
                visible: slider.enabled
                Rectangle { // overlay while focused or pressed
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    radius: 14
                    color: Qt.rgba(0.23, 0.44, 0.94, 0.25)
                    visible: slider.activeFocus || slider.pressed
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 12
                    height: 12
                    radius: 6
                    color: "#3B6FF0"
                    border.width: slider.activeFocus ? 2 : 0
                    border.color: "white"
                }
            }
        }

        Item {
            id: right
            anchors.verticalCenter: parent.verticalCenter
            width: timeline.live ? liveButton.width : totalText.width
            height: 32

            Text {
                id: totalText
                objectName: "player.timeline.total"
                visible: !timeline.live
                anchors.verticalCenter: parent.verticalCenter
                color: "white"
                font.pixelSize: 13
                text: timeline.seekable ? timeline.playbackTime(timeline.duration) : "--:--"
            }

            T.Button {
                id: liveButton
                objectName: "player.timeline.live"
                visible: timeline.live
                enabled: !timeline.atLiveEdge
                implicitWidth: Math.max(56, contentItem.implicitWidth + 20)
                implicitHeight: 32
                focusPolicy: Qt.TabFocus
                leftPadding: 10
                rightPadding: 10
                onClicked: timeline.goLiveRequested()
                Keys.onSpacePressed: (event) => {
                    if (timeline.intents && timeline.intents.key)
                        timeline.intents.key(event)
                    else
                        event.accepted = false
                }
                Keys.onEnterPressed: liveButton.clicked()
                Keys.onReturnPressed: liveButton.clicked()
                contentItem: Text {
                    text: timeline.atLiveEdge ? "\u25CF LIVE" : L10n.t.goLive
                    color: "white"
                    font.bold: true
                    font.pixelSize: 13
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 16
                    color: timeline.atLiveEdge ? "#33E53935" : "#FF3B6FF0"
                    border.width: liveButton.activeFocus ? 2 : 0
                    border.color: "white"
                }
            }
        }
    }
}
