import QtQuick
import Nuvaro

// Icon and label of a kit button, centred in the space the button gives.
Item {
    id: content
    property string text
    property string icon
    property color color
    property real iconSize: 18
    readonly property real iconPart: content.icon.length > 0 ? content.iconSize + (content.text.length > 0 ? 8 : 0) : 0
    implicitWidth: iconPart + (content.text.length > 0 ? label.implicitWidth : 0)
    implicitHeight: Math.max(row.implicitHeight, 20)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Icon {
            visible: content.icon.length > 0
            name: content.icon
            size: content.iconSize
            color: content.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            visible: content.text.length > 0
            text: content.text
            color: content.color
            font.pixelSize: 15
            font.weight: Font.Medium
            elide: Text.ElideRight
            width: Math.min(implicitWidth, Math.max(0, content.width - content.iconPart))
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
        }
    }
}
