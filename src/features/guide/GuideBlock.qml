import QtQuick
import QtQuick.Templates as T
import Nuvaro
import Nuvaro.L10n

// A programme on the guide grid's axis: its title and local times in a rounded block. A tap,
// Enter or Select opens the programme's details.
T.AbstractButton {
    id: block
    property string title
    property string times
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Keys.onEnterPressed: block.clicked()
    Keys.onReturnPressed: block.clicked()
    Keys.onSelectPressed: block.clicked()
    Accessible.name: block.title

    background: Rectangle {
        radius: 7
        color: block.activeFocus ? Theme.focus : Theme.secondaryContainer
        border.width: block.activeFocus ? 2 : 0
        border.color: Theme.onSurface
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onSecondaryContainer
            opacity: block.pressed ? 0.16 : block.hovered ? 0.08 : 0
        }
    }
    contentItem: Item {
        Column {
            x: 10
            width: Math.max(0, block.width - 20)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: block.title.length > 0 ? block.title : L10n.t.noProgramme
                color: block.activeFocus ? Theme.onFocus : Theme.onSecondaryContainer
                font.pixelSize: 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width
                text: block.times
                color: block.activeFocus ? Theme.onFocus : Theme.onSecondaryContainer
                font.pixelSize: 11
                clip: true
                textFormat: Text.PlainText
            }
        }
    }
}
