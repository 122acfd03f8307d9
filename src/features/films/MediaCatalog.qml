import QtQuick
import Nuvaro

// The grid of a chosen group (or of search results) on the films and series pages: poster tiles
// with their names, as many columns as the width allows. A tile opens the entry's detail page;
// Left on a tile of the first column leaves the content. Tiles are built as they scroll into view.
FocusTraversalGroup {
    id: catalog
    objectName: "films.catalogue"
    required property ShellState shellState
    property real topPadding: 0
    readonly property int columns: MediaLayout.catalogueColumns(width)
    readonly property real tileHeight: MediaLayout.catalogueTileHeight(width)
    readonly property alias grid: grid

    GridView {
        id: grid
        objectName: "films.catalogue.grid"
        anchors.fill: parent
        anchors.leftMargin: 24 - 6
        anchors.rightMargin: 24 - 6
        topMargin: catalog.topPadding
        bottomMargin: 24
        clip: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 2 * cellHeight
        cellWidth: width / catalog.columns
        cellHeight: catalog.tileHeight + 12
        model: catalog.shellState.entries
        reuseItems: true
        onContentYChanged: if (contentHeight - (contentY + height) < 400) catalog.shellState.requestMore()

        delegate: Item {
            id: cell
            required property int index
            required property string name
            required property string kind
            required property string logo
            required property string poster
            required property bool favorite
            width: grid.cellWidth
            height: grid.cellHeight
            objectName: "tile:" + index

            Item {
                id: tile
                anchors.fill: parent
                anchors.margins: 6
                activeFocusOnTab: true
                Component.onCompleted: if (cell.index === 0) catalog.shellState.contentEntry = tile
                onActiveFocusChanged: if (activeFocus) grid.positionViewAtIndex(cell.index, GridView.Contain)
                Keys.onPressed: function(event) {
                    if (event.key === Qt.Key_Left
                            && MediaLayout.catalogueFirstColumn(cell.index, catalog.columns)) {
                        catalog.shellState.returnFromContent()
                        event.accepted = true
                    } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                || event.key === Qt.Key_Select) && !event.isAutoRepeat) {
                        catalog.shellState.opening.openDetailRow(cell.index)
                        event.accepted = true
                    }
                }
                // A mouse area keeps the press inside the grid, which still takes over a drag.
                MouseArea {
                    anchors.fill: parent
                    onClicked: catalog.shellState.opening.openDetailRow(cell.index)
                }

                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: tile.activeFocus ? Theme.focusFill : Theme.withAlpha(Theme.surface, 0.6)
                    border.width: tile.activeFocus ? 3 : 0
                    border.color: "white"
                }
                MediaArtwork {
                    id: art
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: caption.top
                    anchors.margins: 3
                    anchors.bottomMargin: 6
                    radius: 11
                    name: cell.name
                    kind: cell.kind
                    showTitle: ArtworkRules.isComputer
                    picture: ArtworkRules.pictureUri("", cell.poster, cell.logo)
                }
                Column {
                    id: caption
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 8
                    Text {
                        width: parent.width
                        text: cell.name
                        textFormat: Text.PlainText
                        color: tile.activeFocus ? Theme.onFocus : Theme.onSurface
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Icon {
                        visible: cell.favorite
                        name: "star"
                        size: 18
                        color: tile.activeFocus ? Theme.onFocus : Theme.primary
                    }
                }
            }
        }
    }
}
