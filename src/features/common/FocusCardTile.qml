import QtQuick
import QtQuick.Templates as T
import Nuvaro

// A row of the plain lists: a card holding a leading component, a title, a subtitle and a trailing
// component built for the focused or unfocused state. The focused card takes the TV look's focus
// fill: white with black text on dark themes. Texts line up with the start edge of the layout.
// The row (`row`) is the item that takes the focus.
Item {
    id: tile
    property string title
    property string subtitle
    property Component leading
    // Built with `focused` set on the created item.
    property Component trailing
    readonly property bool focused: row.activeFocus
    property alias row: row
    signal tapped()
    implicitWidth: 400
    implicitHeight: card.implicitHeight + 10

    Rectangle {
        id: card
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        implicitHeight: Math.max(72, content.implicitHeight + 24)
        radius: Theme.cardRadius
        color: tile.focused ? Theme.focusFill : Theme.card

        T.ItemDelegate {
            id: row
            anchors.fill: parent
            focusPolicy: Qt.TabFocus
            hoverEnabled: true
            background: null
            Accessible.name: tile.title
            onClicked: tile.tapped()
            Keys.onEnterPressed: tile.tapped()
            Keys.onReturnPressed: tile.tapped()
            Keys.onSpacePressed: tile.tapped()

            contentItem: Item {}
        }

        Row {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 16
            Loader {
                id: leadingLoader
                sourceComponent: tile.leading
                anchors.verticalCenter: parent.verticalCenter
                // A leading component with a `focused` flag (the channel logo) follows the card.
                onLoaded: if ("focused" in item) item.focused = Qt.binding(function() { return tile.focused })
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: content.width - leadingLoader.width - trailingLoader.width - 2 * content.spacing
                Text {
                    objectName: "focusCardTile.title"
                    width: parent.width
                    text: tile.title
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    color: tile.focused ? Theme.onFocus : Theme.onSurface
                }
                Text {
                    width: parent.width
                    text: tile.subtitle
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: tile.focused ? Theme.onFocus : Theme.onSurfaceVariant
                }
            }
            Loader {
                id: trailingLoader
                sourceComponent: tile.trailing
                anchors.verticalCenter: parent.verticalCenter
                onLoaded: item.focused = Qt.binding(function() { return tile.focused })
            }
        }
    }
}
