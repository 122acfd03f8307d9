import QtQuick
import Nuvaro
import Nuvaro.L10n

// The content of the history, live, films, series and favourites pages: the section-loading
// ring, the unreadable-library screen, the welcome screen of an empty library, or the page
// column (its empty state or its rows), framed by the category column on the category pages.
Item {
    id: content
    required property ShellState shellState
    readonly property ShellState st: content.shellState
    signal resetRequested()
    signal addRequested()
    readonly property bool categoryPage: st.isCategoryPage(st.currentPage)
    readonly property string view: st.sectionLoading ? "sectionLoading"
                                   : (st.loading && !st.wide) ? "loading"
                                   : st.unreadableLibrary ? "unreadable"
                                   : st.entryCount === 0 ? "welcome" : "page"

    ProgressRing {
        objectName: "section-loading"
        anchors.centerIn: parent
        visible: content.view === "sectionLoading" || content.view === "loading"
    }

    // The saved library cannot be unsealed.
    Column {
        objectName: "shell.unreadable"
        visible: content.view === "unreadable"
        anchors.centerIn: parent
        width: Math.min(560, parent.width - 48)
        spacing: 20
        Text {
            width: parent.width
            text: L10n.t.unreadableLibrary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.onSurface
            font.pixelSize: 17
        }
        FilledButton {
            id: resetButton
            objectName: "shell.resetLibrary"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.t.resetLibrary
            onClicked: content.resetRequested()
            // The keyboard's way into this screen (Right from the menu, Down from the header).
            onVisibleChanged: if (visible) content.st.contentEntry = resetButton
            Component.onCompleted: if (visible) content.st.contentEntry = resetButton
        }
    }

    WelcomeView {
        anchors.fill: parent
        visible: content.view === "welcome"
        shellState: content.st
        onAddRequested: content.addRequested()
    }

    // The page column, with the category column beside it on the category pages.
    Item {
        objectName: "shell.pageColumn"
        anchors.fill: parent
        visible: content.view === "page"

        CategoryBrowser {
            id: categories
            readonly property bool shownColumn: content.categoryPage && content.st.wide && !content.st.contentEntered
            visible: shownColumn
            width: shownColumn ? 300 : 0
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            shellState: content.st
        }
        Rectangle {
            visible: categories.shownColumn
            anchors.left: categories.right
            width: 1
            height: parent.height
            color: Theme.line
        }

        // On a narrow window the page names itself above its body (the history page excepted).
        Text {
            id: narrowTitle
            objectName: "shell.pageTitle"
            readonly property int page: content.st.currentPage
            visible: !content.st.wide && page !== ShellState.Home
            height: visible ? implicitHeight + 16 : 0
            anchors.left: categories.right
            anchors.leftMargin: 20
            anchors.top: parent.top
            text: page === ShellState.Movies ? L10n.t.movies : page === ShellState.Series ? L10n.t.series
                  : page === ShellState.Live ? L10n.t.live : L10n.t.favorites
            color: Theme.onSurface
            font.pixelSize: 22
            textFormat: Text.PlainText
        }

        // On a wide window the first click into the content of a category page whose menu is
        // still open folds the menu (and the category column) instead of acting on what was
        // clicked; the category column itself takes clicks as usual.
        LibraryTapGate {
            anchors.left: categories.right
            anchors.leftMargin: categories.shownColumn ? 1 : 0
            anchors.right: parent.right
            anchors.top: narrowTitle.bottom
            anchors.bottom: parent.bottom
            active: st.wide && categoryPage && !st.contentEntered
            onActivated: st.contentEntered = true

            FocusScope {
                id: body
                objectName: "shell.content"
                anchors.fill: parent
                onActiveFocusChanged: if (activeFocus) content.st.focusEnteredContent()

                // The live page on a wide window: the preview, the information panel and the mini
                // guide. It stays while the page reloads, so that its focus and state survive.
                readonly property bool livePage: content.st.currentPage === ShellState.Live && content.st.wide
                readonly property bool liveReady: livePage && !content.st.loading
                property bool liveKept: false
                onLivePageChanged: if (!livePage) liveKept = false
                onLiveReadyChanged: if (liveReady) liveKept = true
                Loader {
                    id: liveLoader
                    anchors.fill: parent
                    active: body.livePage && body.liveKept
                    visible: active
                    focus: active
                    sourceComponent: LiveTvPage { shellState: content.st }
                }

                ProgressRing {
                    anchors.centerIn: parent
                    visible: content.st.loading && !liveLoader.active
                }
                EmptyState {
                    anchors.centerIn: parent
                    visible: !content.st.loading && content.st.entries.count === 0
                    shellState: content.st
                }
                // The films and series pages: the shelves as their start view, else the catalogue
                // of the chosen group or of the search; every other page: the plain rows. Chosen on
                // each change of the state rather than bound to it: switching views builds and drops
                // pages, which report back to the state while the choice is being made.
                property bool filmsPage: false
                property bool shelvesView: false
                function chooseView() {
                    var st = content.st
                    var films = st.currentPage === ShellState.Movies || st.currentPage === ShellState.Series
                    var shelves = films && !st.hasSelectedGroup && st.searchText.length === 0 && st.wide
                    if (films !== filmsPage)
                        filmsPage = films
                    if (shelves !== shelvesView)
                        shelvesView = shelves
                }
                Connections {
                    target: content.st
                    function onChanged() { body.chooseView() }
                }
                Component.onCompleted: chooseView()
                readonly property bool filled: !content.st.loading && content.st.entries.count > 0
                Loader {
                    anchors.fill: parent
                    active: !body.filmsPage && !body.livePage
                    visible: body.filled
                    sourceComponent: EntryRows { shellState: content.st }
                }
                Loader {
                    objectName: "shell.shelves"
                    anchors.fill: parent
                    active: body.filmsPage && body.shelvesView && body.filled
                    sourceComponent: GenreShelves {
                        shellState: content.st
                        kind: content.st.currentPage === ShellState.Series ? "series" : "vod"
                    }
                }
                Loader {
                    objectName: "shell.catalogue"
                    anchors.fill: parent
                    active: body.filmsPage && !body.shelvesView && body.filled
                    sourceComponent: MediaCatalog { shellState: content.st }
                }
            }
        }
    }
}
