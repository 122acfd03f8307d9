import QtQuick
import Nuvaro
import Nuvaro.L10n

// The header above the page content: the page title, then its actions: clear history on the
// history page, the search on the list pages, the refresh and the add-playlist button.
Item {
    id: header
    required property ShellState shellState
    property string title
    signal addRequested()
    signal clearHistoryRequested()
    readonly property int page: header.shellState.currentPage
    readonly property bool searchable: page === ShellState.Live || page === ShellState.Movies
                                       || page === ShellState.Series || page === ShellState.Favorites
    height: 76

    // On the settings page and on a category page with entries, the title stands in a column as
    // wide as the category column and folds away with the menu; otherwise it is plain text.
    readonly property bool columnTitle: page === ShellState.Settings
                                        || (header.shellState.isCategoryPage(page) && header.shellState.wide
                                            && !header.shellState.sectionLoading && header.shellState.entryCount > 0
                                            && !header.shellState.unreadableLibrary)
    ColumnReveal {
        id: titleColumn
        objectName: "shell.titleColumn"
        anchors.left: parent.left
        height: parent.height
        shown: !header.columnTitle || !header.shellState.menuHidden
        fullWidth: header.columnTitle ? 300 : titleText.implicitWidth + 48
        Text {
            id: titleText
            objectName: "shell.title"
            x: 24
            width: parent.width - 48
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            horizontalAlignment: Text.AlignLeft
            color: Theme.onSurface
            font.pixelSize: 26
            font.bold: true
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Rectangle {
            visible: header.columnTitle
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.line
        }
    }

    FocusScope {
        id: actions
        objectName: "shell.headerActions"
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: actionRow.implicitWidth
        height: actionRow.implicitHeight
        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_Down)
                event.accepted = header.shellState.headerKey(event.key)
        }
        Row {
            id: actionRow
            spacing: 10
            IconButton {
                objectName: "clear-history"
                visible: header.page === ShellState.Home
                enabled: !header.shellState.clearingHistory
                icon.name: "delete"
                text: L10n.t.clearHistory
                onClicked: header.clearHistoryRequested()
            }
            IconButton {
                objectName: "shell.clearSearch"
                visible: header.searchable && header.shellState.searchText.length > 0
                icon.name: "close"
                text: L10n.t.clearSearch
                onClicked: header.shellState.clearSearch()
            }
            IconButton {
                id: searchButton
                objectName: "shell.search"
                visible: header.searchable
                icon.name: "search"
                text: L10n.t.search
                iconColor: header.shellState.searchText.length > 0 ? Theme.primary : Theme.onSurfaceVariant
                onVisibleChanged: header.shellState.searchNavigation = visible ? searchButton : null
                Component.onCompleted: header.shellState.searchNavigation = visible ? searchButton : null
                onClicked: header.shellState.searchRequested()
                background: Rectangle {
                    radius: width / 2
                    color: searchButton.activeFocus ? Theme.focus
                           : Theme.withAlpha(Theme.surface, header.shellState.searchText.length > 0 ? 0.95 : 0.65)
                }
                Keys.onPressed: function(event) {
                    event.accepted = header.shellState.searchNavigationKey(event.key)
                }
            }
            OutlinedButton {
                objectName: "refresh-playlists"
                readonly property bool busy: header.shellState.refreshing || header.shellState.cloudBusy
                enabled: !busy
                icon.name: "refresh"
                text: busy ? L10n.t.refreshing : L10n.t.refresh
                onClicked: header.shellState.requestRefresh()
            }
            IconButton {
                objectName: "shell.addPlaylist"
                icon.name: "add"
                text: L10n.t.addPlaylist
                background: Rectangle {
                    radius: width / 2
                    color: parent.activeFocus ? Theme.focus : Theme.withAlpha(Theme.surface, 0.65)
                }
                onClicked: header.addRequested()
            }
        }
    }
}
