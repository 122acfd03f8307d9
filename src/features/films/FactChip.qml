import QtQuick
import Nuvaro

// A fact of the detail page (year, running time, rating) in a fully rounded chip.
Rectangle {
    id: chip
    property string icon
    property string text
    height: 34
    width: row.implicitWidth + 24
    radius: height / 2
    color: Theme.withAlpha(Theme.surface, 0.78)
    border.width: 1
    border.color: Theme.outlineVariant
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Icon { name: chip.icon; size: 17; color: Theme.onSurface; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: chip.text
            textFormat: Text.PlainText
            color: Theme.onSurface
            font.pixelSize: 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
