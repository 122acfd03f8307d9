import QtQuick
import QtQuick.Templates as T
import Nuvaro

// One button of the player's rows: the primary play/pause button (56 × 56), a transport button
// (40 × 40) or an option button (a 40 × 40 button at the bottom of a 40 × 92 box, showing its
// label above itself while focused).
T.Button {
    id: control

    property string label
    property string iconName
    property string role: "transport"  // "primary", "transport" or "option"
    property bool showLabel: false

    readonly property real box: role === "primary" ? 56 : 40
    implicitWidth: box
    implicitHeight: role === "option" ? 92 : box
    padding: 0
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    text: label
    Accessible.name: label
    Keys.onEnterPressed: control.clicked()
    Keys.onReturnPressed: control.clicked()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Select) {
            control.clicked()
            event.accepted = true
        }
    }

    contentItem: Item {
        Icon {
            x: (control.width - width) / 2
            y: control.height - control.box + (control.box - height) / 2
            name: control.iconName
            size: control.role === "primary" ? 30 : 22
            color: "white"
        }
        Text {
            objectName: "player.button.label"
            visible: control.role === "option" && control.showLabel && control.activeFocus
            x: -68
            width: control.width + 136
            y: control.height - 52 - height
            text: control.label
            color: "white"
            font.pixelSize: 16
            lineHeight: 1.1
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignBottom
            style: Text.Raised
            styleColor: "#80000000"
        }
    }
    background: Item {
        Rectangle {
            x: 0
            y: control.height - control.box
            width: control.box
            height: control.box
            radius: width / 2
            color: control.role === "primary" || control.activeFocus ? "#FF3B6FF0"
                 : control.hovered ? "#22FFFFFF" : "transparent"
            border.width: control.role === "primary" && control.activeFocus ? 3 : 0
            border.color: "white"
        }
    }
}
