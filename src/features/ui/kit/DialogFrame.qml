import QtQuick
import QtQuick.Layouts
import Nuvaro

// The frame of a dialog: centred in its route, a title, the content, and a row of actions at
// the end. Put it into a Route of kind Route.Dialog (or push it with that kind).
FocusScope {
    id: frame
    property string title
    default property alias content: body.data
    property alias actions: actionRow.data
    property real maximumWidth: 560
    anchors.centerIn: parent
    width: Math.min(maximumWidth, (parent ? parent.width : maximumWidth) - 48)
    height: Math.min(column.implicitHeight + 48, (parent ? parent.height : 10000) - 48)

    Rectangle {
        anchors.fill: parent
        radius: 28
        color: Theme.dialog
        border.width: 1
        border.color: Theme.line
    }
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        Text {
            visible: frame.title.length > 0
            text: frame.title
            color: Theme.onSurface
            font.pixelSize: 22
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            textFormat: Text.PlainText
        }
        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: childrenRect.height
        }
        Row {
            id: actionRow
            spacing: 8
            Layout.alignment: Qt.AlignRight
            visible: children.length > 0
        }
    }
}
