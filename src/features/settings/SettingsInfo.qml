import QtQuick
import Nuvaro

// A static information box of the settings: an icon, a title and a text. It takes no focus.
Item {
    id: info
    property string iconName
    property string title
    property string body
    implicitHeight: box.height + 8

    Rectangle {
        id: box
        y: 4
        width: parent.width
        height: content.implicitHeight + 36
        radius: 22
        color: Theme.row
        Row {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 18
            spacing: 16
            Icon {
                name: info.iconName
                size: 28
                color: Theme.onSurface
            }
            Column {
                width: content.width - 28 - content.spacing
                spacing: 6
                Text {
                    objectName: "settingsInfo.title"
                    width: parent.width
                    text: info.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    color: Theme.onSurface
                }
                Text {
                    objectName: "settingsInfo.body"
                    width: parent.width
                    text: info.body
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }
}
