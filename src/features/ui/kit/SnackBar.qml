import QtQuick
import Nuvaro

// A short message at the bottom of its parent; show() replaces the message shown. It hides
// itself after `timeout` ms.
Item {
    id: bar
    property string text
    property int timeout: 4000
    readonly property bool shown: state === "shown"
    function show(message) {
        bar.text = message
        bar.state = "shown"
        hideTimer.restart()
    }
    function hide() { bar.state = "" }
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottomMargin: 24
    width: Math.min(label.implicitWidth + 32, (parent ? parent.width : 600) - 48)
    height: Math.max(48, label.implicitHeight + 28)
    opacity: 0
    visible: opacity > 0
    z: 1000
    states: State { name: "shown"; PropertyChanges { target: bar; opacity: 1 } }
    transitions: Transition { NumberAnimation { property: "opacity"; duration: Motion.ms(150) } }

    Timer { id: hideTimer; interval: bar.timeout; onTriggered: bar.hide() }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.inverseSurface
    }
    Text {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        width: parent.width - 32
        text: bar.text
        color: Theme.inverseOnSurface
        font.pixelSize: 14
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
}
