import QtQuick
import Nuvaro

// A filled tonal icon button of 36 × 36 pixels with a 20-pixel icon.
IconButton {
    id: button
    property string iconName
    implicitWidth: 36
    implicitHeight: 36
    iconSize: 20
    icon.name: button.iconName
    iconColor: Theme.onSecondaryContainer
    background: Rectangle {
        radius: width / 2
        color: button.activeFocus || button.hovered ? Theme.focus : Theme.secondaryContainer
    }
}
