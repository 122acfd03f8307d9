import QtQuick
import QtQuick.Templates as T
import Nuvaro

// A round 48 × 48 button showing one icon (icon.name, a Material icon name); the theme's focus
// colour marks it while focused. Its text is what the icon stands for: read out by assistive
// tools and shown as a tooltip while the pointer rests on it.
T.Button {
    id: control
    property color iconColor: Theme.onSurfaceVariant
    property real iconSize: 24
    implicitWidth: 48
    implicitHeight: 48
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Accessible.name: control.text.length > 0 ? control.text : control.icon.name
    Keys.onEnterPressed: control.clicked()
    Keys.onReturnPressed: control.clicked()
    property string toolTip: control.text

    T.ToolTip {
        id: tip
        objectName: "tooltip"
        parent: control
        visible: control.hovered && control.toolTip.length > 0
        delay: 500
        text: control.toolTip
        x: (control.width - width) / 2
        y: control.height + 6
        padding: 8
        contentItem: Text {
            text: tip.text
            color: Theme.inverseOnSurface
            font.pixelSize: 13
            textFormat: Text.PlainText
        }
        background: Rectangle { radius: 6; color: Theme.inverseSurface }
    }

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: control.icon.name
            size: control.iconSize
            color: control.enabled ? control.iconColor : Theme.withAlpha(Theme.onSurface, 0.38)
        }
    }
    background: Rectangle {
        radius: width / 2
        color: control.activeFocus ? Theme.focus
             : control.pressed ? Theme.withAlpha(control.iconColor, 0.12)
             : control.hovered ? Theme.withAlpha(control.iconColor, 0.08) : "transparent"
    }
}
