import QtQuick
import Nuvaro

// The banner above the shelves: facts, name and plot of the focused poster.
Item {
    id: banner
    objectName: "shelf-hero"
    property var entry: ({})
    readonly property bool empty: !entry || entry.entryId === undefined
    height: 150
    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.bottomMargin: 8
        spacing: 4
        visible: !banner.empty
        Text {
            objectName: "shelf-hero.facts"
            visible: text.length > 0
            text: banner.empty ? "" : banner.entry.facts
            textFormat: Text.PlainText
            color: Theme.onSurfaceVariant
            font.pixelSize: 14
        }
        Text {
            objectName: "shelf-hero.name"
            width: parent.width
            text: banner.empty ? "" : banner.entry.name
            textFormat: Text.PlainText
            color: Theme.onSurface
            font.pixelSize: 28
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            visible: text.length > 0
            text: banner.empty ? "" : banner.entry.plot
            textFormat: Text.PlainText
            color: Theme.onSurfaceVariant
            font.pixelSize: 14
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
