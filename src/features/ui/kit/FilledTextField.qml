import QtQuick
import QtQuick.Templates as T
import Nuvaro

// A filled text field with a label that floats above the text once the field has focus or text.
// Outside text is shown as plain text.
T.TextField {
    id: control
    property string label
    property string supportingText
    property bool error: false
    readonly property bool floated: control.activeFocus || control.length > 0 || control.preeditText.length > 0
    implicitWidth: 280
    implicitHeight: 56
    leftPadding: 16
    rightPadding: 16
    topPadding: control.label.length > 0 ? 24 : 16
    bottomPadding: 8
    color: Theme.onSurface
    selectionColor: Theme.withAlpha(Theme.primary, 0.4)
    selectedTextColor: Theme.onSurface
    placeholderTextColor: Theme.onSurfaceVariant
    font.pixelSize: 16
    verticalAlignment: TextInput.AlignVCenter
    activeFocusOnTab: true
    selectByMouse: true
    hoverEnabled: true

    Text {
        id: floatingLabel
        visible: control.label.length > 0
        text: control.label
        x: control.leftPadding
        y: control.floated ? 6 : (control.height - height) / 2
        font.pixelSize: control.floated ? 12 : 16
        color: control.error ? Theme.error : control.activeFocus ? Theme.primary : Theme.onSurfaceVariant
        width: control.width - control.leftPadding - control.rightPadding
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        Behavior on y { NumberAnimation { duration: Motion.ms(120) } }
        Behavior on font.pixelSize { NumberAnimation { duration: Motion.ms(120) } }
    }

    background: Rectangle {
        radius: Theme.fieldRadius
        color: Theme.field
        border.width: control.activeFocus || control.error ? 2 : 1
        border.color: control.error ? Theme.error : control.activeFocus ? Theme.fieldFocusBorder : Theme.line
    }
}
