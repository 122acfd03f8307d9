import QtQuick
import Nuvaro

// One line of text. While active and too long for its space, it scrolls slowly to its end and
// back, twice at most, after a pause of 700 ms; inactive, it is cut with an ellipsis. Every change
// of the text or of the active flag abandons the running run. The text lines up with the start
// edge of the layout (the right one in a right-to-left layout); a right-to-left text that is too
// long shows its beginning at the right and scrolls the other way.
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
    // The text reads right to left.
    readonly property bool rightToLeft: CommonUi.rightToLeftText(marquee.text)
    // While active and too long, the text is laid out at its full width: it rests with its
    // beginning in view and a run takes it to its end.
    readonly property bool fullWidth: marquee.active && marquee.extent > 0
    readonly property real restX: marquee.fullWidth && marquee.rightToLeft ? -marquee.extent : 0
    readonly property real endX: marquee.rightToLeft ? 0 : -marquee.extent
    implicitHeight: shown.implicitHeight
    implicitWidth: shown.implicitWidth
    clip: true

    Text {
        id: shown
        objectName: "marquee.text"
        x: marquee.restX
        width: marquee.fullWidth ? implicitWidth : marquee.width
        horizontalAlignment: Text.AlignLeft
        text: marquee.text
        textFormat: Text.PlainText
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: marquee.fullWidth ? Text.ElideNone : Text.ElideRight
        anchors.verticalCenter: parent.verticalCenter
    }

    SequentialAnimation {
        id: run
        PauseAnimation { duration: 700 }
        SequentialAnimation {
            loops: 2
            NumberAnimation {
                target: shown; property: "x"; to: marquee.endX
                duration: CommonUi.marqueeScrollMs(marquee.extent); easing.type: Easing.Linear
            }
            PauseAnimation { duration: 900 }
            NumberAnimation { target: shown; property: "x"; to: marquee.restX; duration: 350; easing.type: Easing.OutCubic }
            PauseAnimation { duration: 700 }
        }
    }

    function restart() {
        run.stop()
        shown.x = Qt.binding(function() { return marquee.restX })
        // Animations switched off, or the text fits: nothing moves.
        if (marquee.active && Motion.enabled && marquee.visible)
            run.start()
    }
    onTextChanged: restart()
    onActiveChanged: restart()
    Component.onCompleted: restart()
    Component.onDestruction: run.stop()
}
