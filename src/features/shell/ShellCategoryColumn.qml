import QtQuick
import QtQuick.Templates as T
import Nuvaro
import Nuvaro.L10n

// The category column of the live, films and series pages: "All groups" and the page's groups in
// display order. Choosing a row selects its group. Its first row is the category entry.
FocusTraversalGroup {
    id: column
    objectName: "shell.categories"
    required property ShellState shellState
    // At the start edge of the page: the left, or the right in a right-to-left layout.
    anchors.left: parent ? parent.left : undefined
    Component.onCompleted: column.shellState.categoryColumn = column
    // Towards the page (right, or left in a right-to-left layout) the live page takes the focus
    // through its entry node, wherever its rows lie.
    policy: function(current, direction) {
        var towardsPage = column.LayoutMirroring.enabled ? FocusTraversalGroup.Left : FocusTraversalGroup.Right
        var entry = column.shellState.contentEntry
        if (direction === towardsPage && column.shellState.currentPage === ShellState.Live && entry && entry.visible)
            return entry
        return undefined
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.topMargin: 4
        clip: true
        keyNavigationEnabled: false
        cacheBuffer: 2000
        model: column.shellState.categories.length + 1
        delegate: T.ItemDelegate {
            id: row
            required property int index
            readonly property bool all: index === 0
            readonly property string group: all ? "" : column.shellState.categories[index - 1]
            readonly property bool selected: all ? !column.shellState.hasSelectedGroup
                                                 : column.shellState.hasSelectedGroup
                                                   && column.shellState.selectedGroup === group
            objectName: "shell.category." + index
            width: list.width - 16
            x: 8
            height: 48
            focusPolicy: Qt.TabFocus
            Component.onCompleted: if (index === 0) column.shellState.categoryEntry = row
            onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(index, ListView.Contain)
            onClicked: all ? column.shellState.chooseAllGroups() : column.shellState.chooseGroup(group)
            Keys.onEnterPressed: clicked()
            Keys.onReturnPressed: clicked()
            background: Rectangle {
                radius: 24
                color: row.activeFocus ? Theme.focusFill : row.selected ? Theme.withAlpha(Theme.primary, 0.18) : "transparent"
            }
            leftPadding: 16
            rightPadding: 16
            contentItem: MarqueeText {
                text: row.all ? L10n.t.allGroups : (row.group.length > 0 ? row.group : L10n.t.ungrouped)
                active: row.activeFocus
                color: row.activeFocus ? Theme.onFocus : Theme.onSurface
                font.pixelSize: 15
            }
        }
    }
}
