import QtQuick
import Nuvaro
import Nuvaro.L10n

// A page without entries: a large icon and what to do next.
Column {
    id: empty
    objectName: "shell.empty"
    required property ShellState shellState
    readonly property int page: empty.shellState.currentPage
    spacing: 14
    width: 480
    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: empty.page === ShellState.Favorites ? "star_outline" : empty.page === ShellState.Home ? "history" : "tv"
        size: 64
        color: Theme.onSurfaceVariant
    }
    Text {
        objectName: "shell.empty.text"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.onSurface
        font.pixelSize: 18
        text: empty.page === ShellState.Favorites ? L10n.t.noFavorites
              : (empty.page === ShellState.Home && empty.shellState.searchText.length === 0) ? L10n.t.noHistory
              : L10n.t.noResults
    }
    Text {
        visible: empty.page === ShellState.Favorites
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.onSurfaceVariant
        text: L10n.t.favoriteHint
    }
    OutlinedButton {
        objectName: "shell.empty.live"
        visible: empty.page === ShellState.Home
        anchors.horizontalCenter: parent.horizontalCenter
        text: L10n.t.live
        onClicked: empty.shellState.navigate(ShellState.Live, false)
    }
}
