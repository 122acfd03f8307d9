import QtQuick
import Nuvaro

// One line of text. While active and too long for its space, it scrolls slowly to its end and
// back, twice at most, after a pause of 700 ms; inactive, it is cut with an ellipsis. Every change
// of the text or of the active flag abandons the running run.
Item {
    id: marquee
    property string text
    property bool active: false
    property alias font: shown.font
    property alias color: shown.color
    // How many pixels of the text do not fit.
    readonly property real extent: Math.max(0, shown.implicitWidth - marquee.width)
    readonly property bool moving: run.running && marquee.extent > 0
    readonly property real offset: shown.x
    implicitHeight: shown.implicitHeight
    implicitWidth: shown.implicitWidth
    clip: true

    Text {
        id: shown
        objectName: "marquee.text"
        x: 0
        width: marquee.active ? implicitWidth : marquee.width
        text: marquee.text
        textFormat: Text.PlainText
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: marquee.active ? Text.ElideNone : Text.ElideRight
        anchors.verticalCenter: parent.verticalCenter
    }

    SequentialAnimation {
        id: run
        PauseAnimation { duration: 700 }
        SequentialAnimation {
            loops: 2
            NumberAnimation {
                target: shown; property: "x"; to: -marquee.extent
                duration: CommonUi.marqueeScrollMs(marquee.extent); easing.type: Easing.Linear
            }
            PauseAnimation { duration: 900 }
            NumberAnimation { target: shown; property: "x"; to: 0; duration: 350; easing.type: Easing.OutCubic }
            PauseAnimation { duration: 700 }
        }
    }

    function restart() {
        run.stop()
        shown.x = 0
        // Animations switched off, or the text fits: nothing moves.
        if (marquee.active && Motion.enabled && marquee.visible)
            run.start()
    }
    onTextChanged: restart()
    onActiveChanged: restart()
    Component.onCompleted: restart()
    Component.onDestruction: run.stop()
}
