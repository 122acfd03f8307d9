import QtQuick
import Nuvaro
import Nuvaro.L10n

// The plain list of a page's entries: one focus card per entry with its logo, name, group and a
// favourite button. The first row is the content entry; Left leaves the content; scrolling near
// the end asks for the next page.
ListView {
    id: rows
    objectName: "shell.rows"
    required property ShellState shellState
    clip: true
    keyNavigationEnabled: false
    cacheBuffer: 800
    boundsBehavior: Flickable.StopAtBounds
    topMargin: 8
    bottomMargin: 8
    model: rows.shellState.entries
    reuseItems: true

    function nearEnd() {
        if (contentHeight - (contentY + height) < 400)
            rows.shellState.requestMore()
    }
    onContentYChanged: nearEnd()
    onCountChanged: if (count > 0) nearEnd()
    onVisibleChanged: {
        // The view's item table can still be in the middle of a reload's moves (its item "at 0"
        // may already show another index); the delegates themselves keep the entry right then.
        var first = rows.itemAtIndex(0)
        if (visible && first && first.index === 0)
            rows.shellState.contentEntry = first.row
    }

    delegate: FocusCardTile {
        id: tile
        required property int index
        required property string entryId
        required property string name
        required property string group
        required property string logo
        required property bool favorite
        objectName: "shell.row." + index
        width: rows.width
        title: name
        subtitle: group.length > 0 ? group : L10n.t.live
        leading: Component { ChannelLogo { address: tile.logo } }
        trailing: Component {
            IconButton {
                property bool focused: false
                objectName: "shell.row.favorite"
                focusPolicy: Qt.NoFocus
                icon.name: tile.favorite ? "star" : "star_outline"
                iconColor: focused ? Theme.onFocus : tile.favorite ? Theme.primary : Theme.onSurfaceVariant
                text: L10n.t.favorites
                onClicked: rows.shellState.requestToggleFavorite(tile.entryId)
            }
        }
        onTapped: rows.shellState.opening.playRow(index)
        // Whichever delegate shows the first entry is the content entry: the one made for it,
        // one reused for it, or one that a reload's insert or move brings to the top.
        Component.onCompleted: if (index === 0) rows.shellState.contentEntry = tile.row
        ListView.onReused: if (index === 0) rows.shellState.contentEntry = tile.row
        onIndexChanged: if (index === 0) rows.shellState.contentEntry = tile.row
        row.onActiveFocusChanged: if (row.activeFocus) rows.positionViewAtIndex(index, ListView.Contain)
        Keys.onPressed: function(event) {
            // Back towards the menu and the categories: they lie at the start edge, the right
            // one in a mirrored layout.
            if (event.key === (rows.LayoutMirroring.enabled ? Qt.Key_Right : Qt.Key_Left)) {
                rows.shellState.returnFromContent()
                event.accepted = true
            }
        }
    }
}
