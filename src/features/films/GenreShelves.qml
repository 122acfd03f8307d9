import QtQuick
import Nuvaro
import Nuvaro.L10n

// The start view of the films and series pages: the top-ten hero (when it has three titles or
// more), the banner about the focused poster, and one shelf of posters per non-adult group (the
// series page's recently watched shelf first). Nothing shows until the top ten is known.
FocusTraversalGroup {
    id: shelvesPage
    objectName: "films.shelves"
    required property ShellState shellState
    property string kind: "vod"
    property real topPadding: 0
    readonly property GenreShelvesState shelvesState: shelvesState
    readonly property real posterHeight: MediaLayout.posterHeight(height, false)
    readonly property real posterWidth: MediaLayout.posterWidth(posterHeight)
    readonly property real heroHeight: MediaLayout.heroHeight(height, width)
    readonly property bool heroMode: shelvesState.heroMode
    readonly property alias list: list


    GenreShelvesState {
        id: shelvesState
        shellState: shelvesPage.shellState
        kind: shelvesPage.kind
        groups: shelvesPage.shellState.categories
        recentTitle: L10n.t.recentlyWatched
    }

    // The page's offset where a shelf's top stands at the top of the view.
    // Without animations a shelf's top goes to the top of the view; with them the first shelf
    // scrolls the hero out, leaving the banner and itself at the top.
    function snapTo(y, first) {
        var target = first && Motion.ms(240) !== 0
                ? list.originY + (shelvesPage.heroMode ? shelvesPage.heroHeight : 0) : y
        target = Math.max(list.originY, Math.min(target, list.originY + Math.max(0, list.contentHeight - list.height)))
        if (Motion.ms(240) === 0) {
            snap.stop()
            list.contentY = target
            return
        }
        if (Math.abs(list.contentY - target) < 0.5)
            return
        snap.to = target
        snap.restart()
    }
    function scrollToTop() {
        if (list.contentY <= list.originY)
            return
        snap.to = list.originY
        if (Motion.ms(240) === 0)
            list.contentY = list.originY
        else
            snap.restart()
    }
    NumberAnimation {
        id: snap
        target: list
        property: "contentY"
        duration: Motion.ms(240)
        easing.type: Easing.OutCubic
    }

    ListView {
        id: list
        objectName: "films.shelves.list"
        anchors.fill: parent
        visible: shelvesState.topReady
        clip: true
        keyNavigationEnabled: false
        interactive: true
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 700
        model: shelvesState.topReady ? shelvesState.shelves : null
        // The page stays at its top while the hero and the banner above the shelves grow: a list
        // keeps its first shelf in place when its header grows, which would push the hero out.
        property bool atTop: true
        onContentYChanged: atTop = contentY <= originY + 0.5
        onOriginYChanged: if (atTop) contentY = originY
        header: Column {
            width: list.width
            Item {
                width: 1
                height: shelvesPage.heroMode ? 0 : shelvesPage.topPadding + 8
            }
            Loader {
                active: shelvesPage.heroMode
                visible: active
                width: parent.width
                height: active ? shelvesPage.heroHeight : 0
                sourceComponent: TopTenHero {
                    shellState: shelvesPage.shellState
                    shelves: shelvesState
                    topPadding: shelvesPage.topPadding
                    height: shelvesPage.heroHeight
                    onButtonFocused: shelvesPage.scrollToTop()
                }
            }
            ShelfBanner {
                width: parent.width
                entry: shelvesState.focused
            }
        }
        footer: Item { width: 1; height: 32 }
        delegate: ShelfRow {
            width: list.width
            page: shelvesPage
            shellState: shelvesPage.shellState
            shelves: shelvesState
            posterHeight: shelvesPage.posterHeight
            posterWidth: shelvesPage.posterWidth
            holdsEntry: !shelvesPage.heroMode
        }
    }
}
