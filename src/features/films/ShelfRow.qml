import QtQuick
import Nuvaro
import Nuvaro.L10n

// One shelf: its title and a row of posters of the group's first entries. Left and right step
// along the row (waiting up to 40 frames for a poster that is not built yet); the first poster
// of the first shelf holds the shell's content entry when there is no hero.
Item {
    id: shelf
    required property string shelfName
    required property string title
    required property bool first
    required property int index
    property Item page
    property ShellState shellState
    property GenreShelvesState shelves
    property real posterHeight: 210
    property real posterWidth: 147
    property bool holdsEntry: false
    readonly property var items: shelves ? shelves.rowFor(shelfName) : null
    readonly property bool gone: items !== null && items.loaded && items.count === 0
    property int pending: -1
    readonly property alias row: row
    objectName: "shelf:" + shelfName
    visible: !gone
    height: gone ? 0 : 36 + posterHeight + 12

    function nodeFor(i) { return row.itemAtIndex(i) }
    function step(from, direction) {
        if (pending >= 0)
            return
        var target = from + direction
        if (target < 0 || target >= row.count)
            return
        var node = nodeFor(target)
        if (node && node.visible) {
            node.forceActiveFocus(Qt.OtherFocusReason)
            return
        }
        pending = target
        reveal(target)
        focusWhenBuilt(target, 0)
    }
    function focusWhenBuilt(i, tries) {
        Frame.after(shelf, function() {
            var node = shelf.nodeFor(i)
            if (node) {
                shelf.pending = -1
                node.forceActiveFocus(Qt.OtherFocusReason)
            } else if (tries >= 40) {
                shelf.pending = -1
            } else {
                shelf.focusWhenBuilt(i, tries + 1)
            }
        })
    }
    function reveal(i) {
        var target = MediaLayout.revealTarget(i, posterWidth, row.contentX, row.width,
                                              Math.max(0, row.contentWidth - row.width))
        if (target < 0)
            return
        if (Motion.ms(160) === 0) {
            row.contentX = target
            return
        }
        slide.to = target
        slide.restart()
    }
    function snapShelf() {
        if (page)
            page.snapTo(shelf.y, shelf.first)
    }
    NumberAnimation {
        id: slide
        target: row
        property: "contentX"
        duration: Motion.ms(160)
        easing.type: Easing.OutCubic
    }

    Text {
        objectName: "shelf.title"
        x: 28
        height: 36
        width: parent.width - 56
        verticalAlignment: Text.AlignVCenter
        text: shelf.title
        textFormat: Text.PlainText
        color: Theme.onSurface
        font.pixelSize: 22
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }

    ListView {
        id: row
        objectName: "shelf.row"
        y: 36
        x: 24
        width: parent.width - 24
        height: shelf.posterHeight + 12
        orientation: ListView.Horizontal
        spacing: 14
        clip: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 2 * (shelf.posterWidth + 14)
        model: shelf.items
        header: Item { width: 4; height: 1 }
        footer: Item { width: 24; height: 1 }
        delegate: ShelfPoster {
            id: poster
            required property int index
            required property string entryId
            required property string name
            // The poster's own picture, kind and rating come from the model object: declared
            // here again they would shadow the poster's properties.
            required property var model
            kind: model.kind
            picture: model.picture
            rating: model.rating
            y: 6
            width: shelf.posterWidth
            height: shelf.posterHeight
            title: name
            showTitle: ArtworkRules.isComputer
            leaves: index === 0
            objectName: "poster:" + index
            onOpened: shelf.shelves.open(shelf.items, index)
            onLeaving: shelf.shellState.returnFromContent()
            onStepping: function(direction) { shelf.step(index, direction) }
            onActiveFocusChanged: if (activeFocus) {
                shelf.shelves.setFocused(shelf.items, index)
                shelf.snapShelf()
                shelf.reveal(index)
            }
            Component.onCompleted: if (index === 0 && shelf.first && shelf.holdsEntry) shelf.shellState.contentEntry = poster
        }
    }
    onFirstChanged: {
        var p = row.itemAtIndex(0)
        if (p && first && holdsEntry)
            shellState.contentEntry = p
    }
}
