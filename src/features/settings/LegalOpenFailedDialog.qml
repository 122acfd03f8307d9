import QtQuick
import Nuvaro
import Nuvaro.L10n

// Shown when a link could not be opened in the browser: the address as selectable text, to be
// copied into a browser by hand, and a Cancel button that has the focus.
DialogFrame {
    id: dialog
    objectName: "settings.legalFailed"
    property string address
    // The text of the moment the link was activated.
    property string message: L10n.t.legalOpenFailed
    function close() {
        var p = dialog.parent
        while (p && p.kind === undefined)
            p = p.parent
        if (p)
            p.close()
    }
    Column {
        width: parent.width
        spacing: 12
        Text {
            width: parent.width
            text: dialog.message
            color: Theme.onSurfaceVariant
            font.pixelSize: 15
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        TextEdit {
            objectName: "settings.legalFailed.address"
            width: parent.width
            text: dialog.address
            readOnly: true
            selectByMouse: true
            persistentSelection: true
            activeFocusOnPress: true
            wrapMode: TextEdit.WrapAnywhere
            textFormat: TextEdit.PlainText
            color: Theme.onSurface
            selectionColor: Theme.primary
            selectedTextColor: Theme.onPrimary
            font.pixelSize: 16
        }
    }
    actions: [
        OutlinedButton {
            objectName: "settings.legalFailed.cancel"
            text: L10n.t.cancel
            focus: true
            onClicked: dialog.close()
        }
    ]
    Component.onCompleted: forceActiveFocus()
}
