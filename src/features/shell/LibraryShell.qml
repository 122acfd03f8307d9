import QtQuick
import Nuvaro
import Nuvaro.L10n

// The home screen: the side menu of the pages, the header and the current page's content, over
// the state object that holds the library view.
FocusScope {
    id: shell
    objectName: "shell.library"
    property AppState appState
    readonly property ShellState shellState: st
    focus: true

    ShellState {
        id: st
        objectName: "shell.state"
        appState: shell.appState
        windowWidth: shell.width
        onMessageShown: function(text) { snack.show(text) }
        onSearchRequested: shell.openSearch()
    }

    function navigatorOf(item) {
        var p = item ? item.parent : null
        while (p) {
            if (p.topRoute !== undefined && p.depth !== undefined)
                return p
            p = p.parent
        }
        return null
    }
    function attach() {
        if (!st.navigator)
            st.navigator = navigatorOf(shell)
        st.watchInput(shell)
    }
    Component.onCompleted: attach()
    onParentChanged: attach()
    // The frame that holds the shell is placed in the navigator's route after the shell is made;
    // the shell learns its navigator and window once it sits in the window.
    onWindowChanged: attach()
    Component.onDestruction: st.dispose()

    readonly property bool categoryPage: st.isCategoryPage(st.currentPage)
    readonly property var pageTitles: [L10n.t.home, L10n.t.live, L10n.t.movies, L10n.t.series,
                                       L10n.t.favorites, L10n.t.guide, L10n.t.settings]

    // The side menu beside the page area; entering a category page's content slides it away.
    SlidingMenuLayout {
        id: frameLayout
        anchors.fill: parent
        menuWidth: 220
        parallax: shell.categoryPage ? 300 : 0
        // A step later: folding moves the focus, which changes the state the fold is read from.
        Binding on hidden { value: st.menuHidden; delayed: true }

        menu: Rectangle {
            id: menuPanel
            objectName: "main-menu"
            anchors.fill: parent
            color: Theme.withAlpha(Theme.surface, 0.55)
            clip: true
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.line }

            FocusScope {
                id: menuColumn
                objectName: "shell.menu"
                width: 220
                height: parent.height
                focus: true
                Component.onCompleted: st.menuColumn = menuColumn
                onActiveFocusChanged: st.menuFocusChanged(activeFocus)
                Keys.onPressed: function(event) { event.accepted = st.menuKey(event.key, event.isAutoRepeat) }

                Column {
                    anchors.fill: parent
                    anchors.topMargin: 20
                    spacing: 4
                    ShellBrandRow {
                        anchors.left: parent.left
                        anchors.leftMargin: 20
                        logo: st.brandLogo
                    }
                    Repeater {
                        model: st.menuPages
                        ShellMenuEntry {
                            required property int modelData
                            page: modelData
                            title: shell.pageTitles[modelData]
                            shellState: st
                            focus: modelData === ShellState.Favorites
                        }
                    }
                }
                Text {
                    objectName: "shell.bottomLine"
                    anchors.bottom: focusHint.top
                    anchors.bottomMargin: 12
                    x: 20
                    width: 180
                    visible: st.brandBottomLine.length > 0
                    text: st.brandBottomLine
                    textFormat: Text.PlainText
                    color: Theme.onSurface
                    opacity: 0.6
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
                Text {
                    id: focusHint
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 20
                    x: 20
                    width: 180
                    text: L10n.t.focusHint
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }

        // The page area: the header above the page's content.
        Item {
            id: pageArea
            anchors.fill: parent

            ShellHeader {
                id: header
                anchors.left: parent.left
                anchors.right: parent.right
                shellState: st
                title: shell.pageTitles[st.currentPage]
                onAddRequested: shell.addPlaylist()
                onClearHistoryRequested: shell.askClearHistory()
            }

            FocusScope {
                id: pageRegion
                objectName: "shell.pageRegion"
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                Component.onCompleted: st.pageRegion = pageRegion

                // The library pages; on the category pages the first click into the content
                // while the menu is open only folds the menu (the gate is in the page content).
                LibraryContent {
                    anchors.fill: parent
                    visible: st.currentPage !== ShellState.Settings && st.currentPage !== ShellState.Guide
                    shellState: st
                    onResetRequested: shell.askResetLibrary()
                    onAddRequested: shell.addPlaylist()
                }
                // The settings page exists while it is the current page.
                Loader {
                    id: settingsPage
                    objectName: "shell.settings"
                    anchors.fill: parent
                    active: st.currentPage === ShellState.Settings
                    sourceComponent: Component { SettingsPage { shellState: st } }
                }
            }

            // While the menu is folded: the edge strip and the buttons that bring it back.
            MenuReturn {
                anchors.fill: parent
                shellState: st
            }

            // The guide page: the programme grid over the library store, built only while the
            // guide page is the current page.
            Loader {
                objectName: "shell.guidePage"
                anchors.fill: parent
                active: st.currentPage === ShellState.Guide
                focus: active
                sourceComponent: GuidePage { store: st.store }
            }
        }
    }

    SnackBar {
        id: snack
        objectName: "shell.snackBar"
    }

    Component {
        id: confirmDialog
        ShellConfirmDialog {}
    }
    Component {
        id: searchOverlay
        ShellSearchOverlay { shellState: st }
    }

    // The add-playlist dialog over the shell; the library view reloads when it closes.
    function addPlaylist() {
        attach()
        st.requestAdd()
    }

    function openSearch() {
        attach()
        if (st.navigator)
            st.navigator.push(searchOverlay, {}, Route.Dialog)
    }
    function askClearHistory() {
        attach()
        if (!st.navigator)
            return
        st.navigator.pushAwait(confirmDialog, {
            title: L10n.t.clearHistory, body: L10n.t.clearHistoryConfirm,
            confirmText: L10n.t.clearHistory, confirmIcon: "delete"
        }, Route.Dialog).then(function(answer) { if (answer === true) st.confirmClearHistory() })
    }
    function askResetLibrary() {
        attach()
        if (!st.navigator)
            return
        st.navigator.pushAwait(confirmDialog, {
            title: L10n.t.resetLibrary, body: L10n.t.resetLibraryConfirm, confirmText: L10n.t.resetLibrary
        }, Route.Dialog).then(function(answer) { if (answer === true) st.confirmResetLibrary() })
    }
}
