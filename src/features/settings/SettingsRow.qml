import QtQuick
import QtQuick.Templates as T
import Nuvaro

// One row of the settings: a leading icon, the title with an optional hint under it, and at its
// end either a trailing part built for the row's focus state, or the value and a chevron. Only a
// row with an action takes the focus and can be activated. Below 520 px the value moves under
// the title and the chevron goes. Focused on the TV look the row is filled white.
FocusScope {
    id: row
    property string title
    property string value
    property string hint
    property string iconName
    property bool actionable: false
    property bool chevron: false
    // Built with `focused` following the row's focus state.
    property Component trailing
    // The focusable tile (for names in tests and for the list that scrolls to it).
    property alias tile: tile
    signal tapped()
    readonly property bool focused: row.activeFocus
    readonly property bool narrow: row.width < 520
    readonly property bool tv: DeviceLook.tvLook
    readonly property color accent: row.focused && row.tv ? "#1D4ED8" : Theme.primary
    readonly property bool mirrored: row.LayoutMirroring.enabled
    readonly property bool showsEnd: row.trailing === null && ((!row.narrow && row.value.length > 0) || (row.chevron && row.actionable))
    implicitHeight: Math.max(56, texts.implicitHeight + 2 * 6 + 8) + 3

    T.ItemDelegate {
        id: tile
        width: parent.width
        height: parent.height - 3
        focus: true
        focusPolicy: row.actionable ? Qt.TabFocus : Qt.NoFocus
        hoverEnabled: row.actionable
        Accessible.name: row.title
        background: Rectangle {
            radius: 22
            color: row.focused ? Theme.focusFill : Theme.row
            Behavior on color { ColorAnimation { duration: Motion.ms(200) } }
        }
        contentItem: Item {}
        onClicked: if (row.actionable) row.tapped()
        Keys.onEnterPressed: row.tapped()
        Keys.onReturnPressed: row.tapped()
        Keys.onSelectPressed: row.tapped()
        Keys.onPressed: function(event) {
            // Towards the end edge the row's own buttons come next.
            if (event.key !== (row.mirrored ? Qt.Key_Left : Qt.Key_Right) || !trailingLoader.item)
                return
            var target = row.firstFocusable(trailingLoader.item)
            if (target) {
                event.accepted = true
                target.forceActiveFocus(Qt.TabFocusReason)
            }
        }
    }
    function firstFocusable(item) {
        if (item.activeFocusOnTab && item.visible && item.enabled)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = row.firstFocusable(item.children[i])
            if (found)
                return found
        }
        return null
    }

    Icon {
        id: leading
        anchors.left: parent.left
        anchors.leftMargin: row.narrow ? 14 : 16
        anchors.verticalCenter: tile.verticalCenter
        name: row.iconName
        color: !row.focused ? Theme.muted : row.tv ? Theme.onFocus : Theme.onSurface
        Behavior on color { ColorAnimation { duration: Motion.ms(200) } }
    }
    Column {
        id: texts
        anchors.left: leading.right
        anchors.leftMargin: row.narrow ? 12 : 16
        anchors.right: endPart.left
        anchors.rightMargin: 12
        anchors.verticalCenter: tile.verticalCenter
        spacing: 2
        Text {
            objectName: "settingsRow.title"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            font.pixelSize: 16
            font.weight: Font.Medium
            color: row.focused && row.tv ? Theme.onFocus : Theme.onSurface
        }
        Text {
            objectName: "settingsRow.hint"
            visible: row.hint.length > 0
            width: parent.width
            text: row.hint
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: row.focused ? Theme.onFocusMuted : Theme.onSurfaceVariant
        }
        Text {
            objectName: "settingsRow.valueBelow"
            visible: row.narrow && row.value.length > 0
            width: parent.width
            text: row.value
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font.pixelSize: 14
            color: row.accent
        }
    }
    Item {
        id: endPart
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: tile.verticalCenter
        width: trailingLoader.item ? trailingLoader.width : row.showsEnd ? endRow.implicitWidth : 0
        height: Math.max(trailingLoader.height, endRow.implicitHeight)
        Loader {
            id: trailingLoader
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: row.trailing
            onLoaded: if ("focused" in item) item.focused = Qt.binding(function() { return row.focused })
        }
        Row {
            id: endRow
            visible: row.showsEnd
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "settingsRow.value"
                visible: !row.narrow && row.value.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: row.value
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: row.accent
            }
            Icon {
                objectName: "settingsRow.chevron"
                visible: row.chevron && row.actionable
                anchors.verticalCenter: parent.verticalCenter
                name: row.mirrored ? "chevron_left" : "chevron_right"
                color: row.focused && row.tv ? Theme.onFocus : Theme.onSurfaceVariant
            }
        }
    }
}
