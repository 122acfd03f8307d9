import QtQuick
import QtQuick.Templates as T
import Nuvaro

// An on/off switch with an optional label before it.
T.Switch {
    id: control
    implicitWidth: implicitContentWidth + leftPadding + rightPadding + (text.length > 0 ? spacing : 0) + 52
    implicitHeight: 48
    spacing: 16
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Keys.onEnterPressed: control.toggle(), control.toggled()
    Keys.onReturnPressed: control.toggle(), control.toggled()

    indicator: Rectangle {
        id: track
        implicitWidth: 52
        implicitHeight: 32
        x: control.mirrored ? control.leftPadding : control.width - width - control.rightPadding
        y: (control.height - height) / 2
        radius: height / 2
        color: control.checked ? Theme.primary : Theme.surfaceContainerHighest
        border.width: control.checked ? 0 : 2
        border.color: Theme.outline
        opacity: control.enabled ? 1 : 0.38
        Rectangle { // focus ring
            anchors.fill: parent
            anchors.margins: -4
            radius: height / 2
            color: "transparent"
            border.width: 3
            border.color: control.activeFocus ? Theme.primary : "transparent"
        }
        Rectangle {
            readonly property real d: control.checked || control.pressed ? 24 : 16
            width: d
            height: d
            radius: d / 2
            y: (track.height - d) / 2
            x: (control.checked !== control.mirrored) ? track.width - d - (track.height - d) / 2
                                                      : (track.height - d) / 2
            color: control.checked ? Theme.onPrimary : Theme.outline
            Behavior on x { NumberAnimation { duration: Motion.ms(120) } }
        }
    }
    contentItem: Text {
        text: control.text
        color: Theme.onSurface
        font.pixelSize: 16
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.mirrored ? 0 : control.indicator.width + control.spacing
        textFormat: Text.PlainText
    }
}
