import QtQuick
import Nuvaro

// A focusable note card; while focused it shows a white border inside its edge.
FocusScope {
    id: note
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width + 48
    implicitHeight: holder.childrenRect.height + 48
    activeFocusOnTab: true
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.card
        border.width: note.activeFocus ? 2 : 0
        border.color: "white"
    }
    Item {
        id: holder
        x: 24
        y: 24
        width: note.width - 48
        height: childrenRect.height
    }
}
