import QtQuick
import QtQuick.Templates as T
import Nuvaro

// A text button: no fill until it has the focus, then the dark accent fill with white text.
T.Button {
    id: control
    implicitWidth: Math.max(48, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 16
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
        radius: Theme.buttonRadius
        color: control.activeFocus ? Theme.filledFocus
                                   : control.hovered ? Theme.withAlpha(Theme.primary, 0.08) : "transparent"
        border.width: control.activeFocus ? 3 : 0
        border.color: "white"
    }
}
