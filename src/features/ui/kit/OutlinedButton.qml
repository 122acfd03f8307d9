import QtQuick
import QtQuick.Templates as T
import Nuvaro

// A quieter action: translucent fill and a hairline border; focused it takes the dark accent
// fill, white content and a 3 px white border. Hover does not change it.
T.Button {
    id: control
    property color borderColor: control.activeFocus ? "white" : Theme.line
    property int borderWidth: control.activeFocus ? 3 : 1
    property int radius: Theme.buttonRadius
    implicitWidth: Math.max(48, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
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
                                : control.activeFocus ? "white" : Theme.primary
    }
    background: Rectangle {
        radius: control.radius
        color: control.activeFocus ? Theme.filledFocus : Theme.outlinedFill
        border.width: control.borderWidth
        border.color: control.borderColor
    }
}
