import QtQuick
import QtQuick.Templates as T
import Nuvaro

// One entry of the settings' category column: the category's icon and title. Gaining the focus
// selects the category; Right (towards the rows) enters its rows, Left leaves the column; a click
// selects it and then puts the focus on its first row. Up and Down are left to the traversal.
T.ItemDelegate {
    id: pill
    property string iconName
    property string title
    property bool selected: false
    signal select()
    signal enterRows()
    signal exitLeft()
    readonly property bool tv: DeviceLook.tvLook
    readonly property color contentColor: pill.activeFocus ? (pill.tv ? Theme.onFocus : Theme.onSurface)
                                          : pill.selected ? Theme.primary : Theme.onSurface
    readonly property color iconColor: pill.activeFocus || pill.selected ? pill.contentColor : Theme.onSurfaceVariant
    implicitHeight: Math.max(56, label.implicitHeight + 24)
    leftPadding: 20
    rightPadding: 20
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    Accessible.name: pill.title
    Accessible.selected: pill.selected

    onActiveFocusChanged: if (activeFocus) pill.select()
    onClicked: {
        pill.forceActiveFocus(Qt.MouseFocusReason)
        pill.select()
        Frame.after(pill, function() {
            if (pill.visible)
                pill.enterRows()
        })
    }
    Keys.onPressed: function(event) {
        var towardsRows = pill.mirrored ? Qt.Key_Left : Qt.Key_Right
        var towardsMenu = pill.mirrored ? Qt.Key_Right : Qt.Key_Left
        if (event.key === towardsRows) {
            pill.enterRows()
            event.accepted = true
        } else if (event.key === towardsMenu) {
            pill.exitLeft()
            event.accepted = true
        }
    }

    background: Rectangle {
        radius: 28
        color: pill.activeFocus ? Theme.focusFill
             : pill.selected ? Theme.withAlpha(Theme.onSurface, 0.1)
             : pill.hovered ? Theme.withAlpha(Theme.onSurface, 0.05) : "transparent"
        Behavior on color { ColorAnimation { duration: Motion.ms(200) } }
    }
    contentItem: Item {
        implicitHeight: label.implicitHeight
        Icon {
            id: glyph
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            name: pill.iconName
            color: pill.iconColor
        }
        Text {
            id: label
            anchors.left: glyph.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: pill.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 16
            font.weight: pill.selected ? Font.DemiBold : Font.Normal
            color: pill.contentColor
        }
    }
}
