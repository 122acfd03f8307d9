import QtQuick
import Nuvaro
import Nuvaro.L10n

// The category column of the live, films and series pages: "All groups" and the page's groups
// (pinned first), a lock on adult groups, a pin button on every group row. Right on a row goes to
// its pin button, then into the content; Left goes to the menu; up and down move between rows
// and stop at both ends. The column remembers its focused row per page.
FocusTraversalGroup {
    id: browser
    objectName: "shell.categories"
    required property ShellState shellState
    readonly property CategoryFocusMemory memory: shellState.categoryMemory(shellState.currentPage)
    readonly property alias list: list
    anchors.left: parent ? parent.left : undefined
    Component.onCompleted: browser.shellState.categoryColumn = browser

    CategoryBrowserState {
        id: cb
        shellState: browser.shellState
    }

    // Towards the content and towards the menu: mirrored in a right-to-left layout.
    readonly property int keyToContent: LayoutMirroring.enabled ? Qt.Key_Left : Qt.Key_Right
    readonly property int keyToMenu: LayoutMirroring.enabled ? Qt.Key_Right : Qt.Key_Left
    function focusContent() {
        var entry = browser.shellState.contentEntry
        if (entry && entry.visible)
            entry.forceActiveFocus(Qt.OtherFocusReason)
    }
    function label(all, group) {
        return all ? L10n.t.allGroups : group.length > 0 ? group : L10n.t.ungrouped
    }
    policy: function(current, direction) {
        if (direction !== FocusTraversalGroup.Up && direction !== FocusTraversalGroup.Down)
            return undefined
        var target = cb.step(list.contentItem, current, direction === FocusTraversalGroup.Down)
        if (target) {
            target.forceActiveFocus(Qt.OtherFocusReason)
            list.positionViewAtIndex(target.index, direction === FocusTraversalGroup.Down ? ListView.End : ListView.Beginning)
            list.positionViewAtIndex(target.index, ListView.Contain)
        }
        return null
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.margins: 10
        clip: true
        keyNavigationEnabled: false
        cacheBuffer: 1200
        boundsBehavior: Flickable.StopAtBounds
        model: cb.rows
        delegate: Item {
            id: row
            required property int index
            required property string rowKey
            required property string group
            required property bool all
            required property bool locked
            required property bool pinned
            readonly property bool categoryRow: true
            readonly property bool selected: all ? !browser.shellState.hasSelectedGroup
                                                 : browser.shellState.hasSelectedGroup
                                                   && browser.shellState.selectedGroup === group
            readonly property string label: browser.label(all, group)
            objectName: "shell.category." + index
            width: list.width
            height: 48
            activeFocusOnTab: true
            Accessible.name: label
            Component.onCompleted: if (all) browser.shellState.categoryEntry = row
            onActiveFocusChanged: if (activeFocus) {
                browser.memory.remember(row)
                list.positionViewAtIndex(index, ListView.Contain)
            }
            Keys.onPressed: function(event) {
                if (event.key === browser.keyToContent) {
                    if (row.all)
                        browser.focusContent()
                    else
                        pin.forceActiveFocus(Qt.OtherFocusReason)
                    event.accepted = true
                } else if (event.key === browser.keyToMenu) {
                    if (browser.shellState.wide) {
                        browser.shellState.showPrimaryMenu()
                        event.accepted = true
                    }
                } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                            || event.key === Qt.Key_Select) && !event.isAutoRepeat) {
                    cb.choose(row.group, row.all, row)
                    event.accepted = true
                }
            }
            TapHandler { onTapped: cb.choose(row.group, row.all, row) }

            Rectangle {
                anchors.fill: parent
                radius: 28
                color: row.activeFocus ? "white" : "transparent"
            }
            Icon {
                id: lock
                visible: row.locked
                name: "lock_outline"
                size: 18
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                color: row.activeFocus ? "black" : row.selected ? Theme.primary : Theme.onSurfaceVariant
            }
            MarqueeText {
                anchors.left: row.locked ? lock.right : parent.left
                anchors.leftMargin: row.locked ? 8 : 14
                anchors.right: trailing.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: row.label
                active: row.activeFocus
                color: row.activeFocus ? "black" : row.selected ? Theme.primary : Theme.onSurface
                font.pixelSize: 15
            }
            Item {
                id: trailing
                width: 40
                height: 40
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                Icon {
                    visible: row.all && row.selected
                    anchors.centerIn: parent
                    name: "check"
                    size: 18
                    color: row.activeFocus ? "black" : Theme.primary
                }
                IconButton {
                    id: pin
                    objectName: "category-pin"
                    visible: !row.all
                    anchors.fill: parent
                    icon.name: "push_pin"
                    iconSize: 20
                    rotation: -45
                    opacity: row.pinned ? 1 : 0.55
                    iconColor: row.activeFocus ? "black" : row.pinned ? Theme.primary : Theme.onSurfaceVariant
                    text: (row.pinned ? L10n.t.unpinCategory : L10n.t.pinCategory) + ": " + row.label
                    onClicked: cb.togglePin(row.group)
                    Keys.onPressed: function(event) {
                        if (event.key === browser.keyToContent) {
                            browser.focusContent()
                            event.accepted = true
                        } else if (event.key === browser.keyToMenu) {
                            row.forceActiveFocus(Qt.OtherFocusReason)
                            event.accepted = true
                        }
                    }
                }
            }
        }
    }
}
