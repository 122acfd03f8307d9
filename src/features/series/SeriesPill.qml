import QtQuick
import QtQuick.Templates as T
import Nuvaro

// A rounded button of the series page: the play and favourite pills (62 high, as wide as their
// column) and the season pills (52 high, as wide as their content). Focused: white with black
// content; selected: nearly white; otherwise a faint white. An activation key (Select, Enter,
// Return, numpad Enter) presses it; every other key goes to keyEvent, whose handler accepts the
// events it acts on.
T.AbstractButton {
    id: pill
    property string label
    property string iconName
    property bool compact: false
    property bool selected: false
    signal gainedFocus()
    signal keyEvent(var event)

    implicitHeight: pill.compact ? 52 : 62
    implicitWidth: pill.compact ? content.implicitWidth + 44 : 320
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    text: pill.label
    Accessible.name: pill.label
    Accessible.role: Accessible.Button

    function isActivation(event) {
        return event.key === Qt.Key_Select || event.key === Qt.Key_Enter || event.key === Qt.Key_Return
    }
    Keys.onPressed: (event) => {
        if (!event.isAutoRepeat && pill.isActivation(event)) {
            pill.clicked()
            event.accepted = true
            return
        }
        event.accepted = false
        pill.keyEvent(event)
    }
    onActiveFocusChanged: if (pill.activeFocus) pill.gainedFocus()

    readonly property color fill: pill.activeFocus ? "white"
                                  : pill.selected ? Qt.rgba(1, 1, 1, 0.9) : Qt.rgba(1, 1, 1, 0.14)
    readonly property color ink: pill.activeFocus || pill.selected ? "black" : "white"

    background: Rectangle {
        radius: height / 2
        color: pill.fill
        antialiasing: true
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            width: Math.min(implicitWidth, pill.width - 32)
            spacing: 10
            Icon {
                visible: pill.iconName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: pill.iconName
                size: pill.compact ? 20 : 26
                color: pill.ink
            }
            Text {
                objectName: "series.pill.label"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, pill.width - 32 - (pill.iconName.length > 0 ? 36 : 0))
                text: pill.label
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: pill.compact ? 17 : 19
                font.weight: Font.DemiBold
                color: pill.ink
            }
        }
    }
}
