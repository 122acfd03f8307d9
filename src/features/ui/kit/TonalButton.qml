import QtQuick
import QtQuick.Templates as T
import Nuvaro

// A secondary action in the tonal container colour; focus shows as on the filled button.
T.Button {
    id: control
    readonly property bool strong: control.activeFocus || control.hovered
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
                                : control.strong ? "white" : Theme.onSecondaryContainer
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: !control.enabled ? Theme.withAlpha(Theme.onSurface, 0.12)
                                : control.strong ? Theme.filledFocus : Theme.secondaryContainer
        border.width: control.activeFocus ? 3 : 0
        border.color: "white"
    }
}
