import QtQuick
import QtQuick.Templates as T
import Nuvaro

// Kit controls take the focus from the keyboard (Tab, arrows) and, through the desktop input
// layer, from a left click on them; they do not grab it themselves on a press.
//
// The main action of a screen. Focused or hovered it turns into a dark accent fill with white
// content; focused it also gets a 3 px white border.
T.Button {
    id: control
    readonly property bool strong: control.activeFocus || control.hovered
    implicitWidth: Math.max(48, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(52, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 24
    rightPadding: 24
    topPadding: 10
    bottomPadding: 10
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Keys.onEnterPressed: control.clicked()
    Keys.onReturnPressed: control.clicked()

    contentItem: ButtonContent {
        text: control.text
        icon: control.icon.name
        color: !control.enabled ? Theme.withAlpha(Theme.onSurface, 0.38)
                                : control.strong ? "white" : Theme.onPrimary
    }
    background: Item {
        Rectangle { // elevation without shaders: a soft accent shadow under the button
            visible: control.enabled
            x: 1; y: 3; width: parent.width - 2; height: parent.height - 1
            radius: Theme.buttonRadius
            color: Theme.filledShadow
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.buttonRadius
            color: !control.enabled ? Theme.withAlpha(Theme.onSurface, 0.12)
                                    : control.strong ? Theme.filledFocus : Theme.primary
            border.width: control.activeFocus ? 3 : 0
            border.color: "white"
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Theme.onPrimary
                opacity: control.pressed ? 0.12 : 0
            }
        }
    }
}
