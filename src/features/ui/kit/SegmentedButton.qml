import QtQuick
import QtQuick.Templates as T
import Nuvaro

// A row of joined choices of which one is selected. segments: a list of { text, value } (and an
// optional icon); `value` is the selected value; picked(value) is emitted on activation and the
// owner sets `value` (the button does not change by itself).
FocusScope {
    id: root
    property var segments: []
    property var value
    // Whether the selected segment shows a check mark.
    property bool checkMark: true
    signal picked(var value)
    implicitWidth: row.implicitWidth
    implicitHeight: 48

    Row {
        id: row
        height: parent.height
        spacing: 4
        Repeater {
            model: root.segments
            delegate: T.AbstractButton {
                id: seg
                required property var modelData
                required property int index
                readonly property bool isSelected: root.value === modelData.value
                objectName: root.objectName.length > 0 ? root.objectName + "." + index : ""
                height: row.height
                implicitWidth: Math.max(96, label.implicitWidth + 48)
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                focus: isSelected
                Accessible.selected: isSelected
                Accessible.name: modelData.text
                onClicked: root.picked(modelData.value)
                Keys.onEnterPressed: clicked()
                Keys.onReturnPressed: clicked()
                contentItem: ButtonContent {
                    id: label
                    text: seg.modelData.text
                    icon: seg.isSelected && root.checkMark ? "check" : (seg.modelData.icon || "")
                    color: seg.activeFocus ? "white" : seg.isSelected ? Theme.onSecondaryContainer : Theme.onSurface
                }
                background: Rectangle {
                    color: seg.activeFocus ? Theme.filledFocus
                         : seg.isSelected ? Theme.secondaryContainer
                         : seg.hovered ? Theme.withAlpha(Theme.onSurface, 0.06) : "transparent"
                    border.width: seg.activeFocus ? 3 : 1
                    border.color: seg.activeFocus ? "white" : Theme.outline
                    radius: 12
                }
            }
        }
    }
}
