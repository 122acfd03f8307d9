import QtQuick
import QtQuick.Templates as T
import Nuvaro

// One row of a list: optional leading icon, title, optional subtitle, optional trailing icon.
// A selected tile is tinted with the primary colour and its content takes the selection colour.
T.ItemDelegate {
    id: control
    property string title: text
    property string subtitle
    property string leadingIcon
    property string trailingIcon
    property bool selected: false
    readonly property color contentColor: control.selected ? Theme.tileSelectedContent : Theme.onSurface
    implicitWidth: Math.max(120, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(56, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 16
    topPadding: 12
    bottomPadding: 12
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Accessible.selected: control.selected
    Keys.onEnterPressed: control.clicked()
    Keys.onReturnPressed: control.clicked()

    contentItem: Row {
        spacing: 16
        Icon {
            visible: control.leadingIcon.length > 0
            name: control.leadingIcon
            color: control.selected ? Theme.tileSelectedContent : Theme.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: control.availableWidth - (control.leadingIcon.length > 0 ? 40 : 0)
                   - (control.trailingIcon.length > 0 ? 40 : 0)
            Text {
                width: parent.width
                text: control.title
                color: control.contentColor
                font.pixelSize: 16
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width
                visible: control.subtitle.length > 0
                text: control.subtitle
                color: control.selected ? Theme.tileSelectedContent : Theme.onSurfaceVariant
                font.pixelSize: 13
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        Icon {
            visible: control.trailingIcon.length > 0
            name: control.trailingIcon
            color: control.selected ? Theme.tileSelectedContent : Theme.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: Theme.tileRadius
        color: control.activeFocus ? Theme.focus
             : control.selected ? Theme.tileSelected
             : control.hovered ? Theme.withAlpha(Theme.onSurface, 0.06) : "transparent"
    }
}
