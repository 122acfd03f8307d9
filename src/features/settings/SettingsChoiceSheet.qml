import QtQuick
import QtQuick.Templates as T
import Nuvaro

// The choice sheet of the settings: a header with the setting's icon and title, then one entry per
// option. The current option is marked and has the first focus; activating an option closes the
// sheet with its index. Escape or a click beside the sheet closes it without a choice.
SheetFrame {
    id: sheet
    objectName: "settings.choice"
    property string icon
    property string title
    // [{label, icon}] in display order.
    property var options: []
    property int currentIndex: -1
    // The option that has the focus, or -1.
    property int focusedIndex: -1
    maximumWidth: 560
    // The current option, if any, has the first focus.
    focus: true
    height: Math.min(flick.contentHeight + 28 + 20, (parent ? parent.height : 720) * 9 / 16)

    function pick(index) {
        var p = sheet.parent
        while (p && p.kind === undefined)
            p = p.parent
        if (p)
            p.close(index)
    }
    // Without a current option nothing has the focus at first; the first arrow key starts at the
    // first option.
    Keys.onPressed: function(event) {
        if ((event.key === Qt.Key_Down || event.key === Qt.Key_Up) && entries.count > 0 && sheet.focusedIndex < 0) {
            entries.itemAt(0).forceActiveFocus(Qt.TabFocusReason)
            event.accepted = true
        }
    }

    Flickable {
        id: flick
        width: parent.width
        height: parent.height
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            width: flick.width
            topPadding: 4
            bottomPadding: 8
            Rectangle {
                width: parent.width
                height: headerRow.height + 28
                radius: 18
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.withAlpha(Theme.primary, 0.25) }
                    GradientStop { position: 1; color: Theme.withAlpha(Theme.tertiary, 0.12) }
                }
                Row {
                    id: headerRow
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 14
                    spacing: 16
                    Icon {
                        name: sheet.icon
                        size: 28
                        color: Theme.primary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "settings.choice.title"
                        width: parent.width - 28 - 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: sheet.title
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.Wrap
                        font.pixelSize: 24
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                }
            }
            Item { width: 1; height: 24 }
            Repeater {
                id: entries
                model: sheet.options
                Item {
                    required property int index
                    required property var modelData
                    width: column.width
                    height: option.height + 12
                    T.ItemDelegate {
                        id: option
                        readonly property bool current: index === sheet.currentIndex
                        objectName: "settings.choice." + index
                        width: parent.width
                        implicitHeight: Math.max(56, label.implicitHeight + 16)
                        focus: current
                        focusPolicy: Qt.TabFocus
                        hoverEnabled: true
                        Accessible.name: modelData.label
                        Accessible.selected: current
                        onClicked: sheet.pick(index)
                        Keys.onEnterPressed: sheet.pick(index)
                        Keys.onReturnPressed: sheet.pick(index)
                        Keys.onSelectPressed: sheet.pick(index)
                        onActiveFocusChanged: {
                            if (activeFocus) {
                                sheet.focusedIndex = index
                                sheet.reveal(option)
                            } else if (sheet.focusedIndex === index) {
                                sheet.focusedIndex = -1
                            }
                        }
                        background: Rectangle {
                            radius: 18
                            color: option.activeFocus ? Theme.focusFill
                                 : option.current ? Theme.withAlpha(Theme.primary, 0.13)
                                 : Theme.withAlpha(Theme.surfaceContainerHighest, 0.45)
                            border.width: option.activeFocus ? 3 : 1
                            border.color: option.current ? Theme.primary : Theme.withAlpha(Theme.outlineVariant, 0.5)
                            Behavior on color { ColorAnimation { duration: Motion.ms(200) } }
                        }
                        contentItem: Item {
                            Icon {
                                id: lead
                                anchors.left: parent.left
                                anchors.leftMargin: 20
                                anchors.verticalCenter: parent.verticalCenter
                                name: modelData.icon
                                color: option.activeFocus && DeviceLook.tvLook ? Theme.onFocus
                                     : option.current ? Theme.primary : Theme.onSurfaceVariant
                            }
                            Text {
                                id: label
                                anchors.left: lead.right
                                anchors.leftMargin: 16
                                anchors.right: mark.left
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.label
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignLeft
                                elide: Text.ElideRight
                                font.pixelSize: 16
                                font.weight: Font.Medium
                                color: option.activeFocus && DeviceLook.tvLook ? Theme.onFocus : Theme.onSurface
                            }
                            Icon {
                                id: mark
                                objectName: option.current ? "settings.choice.mark" : ""
                                anchors.right: parent.right
                                anchors.rightMargin: 20
                                anchors.verticalCenter: parent.verticalCenter
                                name: option.current ? "check_circle" : "radio_button_unchecked"
                                size: 22
                                color: option.activeFocus && DeviceLook.tvLook ? Theme.onFocus
                                     : option.current ? Theme.primary : Theme.onSurfaceVariant
                            }
                        }
                    }
                }
            }
        }
    }

    // Keeps an option in view when it takes the focus (the current one when the sheet opens).
    function reveal(item) {
        var y = item.mapToItem(column, 0, 0).y
        if (y < flick.contentY)
            flick.contentY = Math.max(0, y - 12)
        else if (y + item.height > flick.contentY + flick.height)
            flick.contentY = Math.min(flick.contentHeight - flick.height, y + item.height + 12 - flick.height)
    }
}
