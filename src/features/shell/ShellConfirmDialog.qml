import QtQuick
import Nuvaro
import Nuvaro.L10n

// A question with Cancel (focused first, answers false) and a filled confirming button (true).
DialogFrame {
    id: dialog
    objectName: "shell.confirm"
    property string body
    property string confirmText
    property string confirmIcon
    function answer(value) {
        var p = dialog.parent
        while (p && p.kind === undefined)
            p = p.parent
        if (p)
            p.close(value)
    }
    Text {
        width: parent.width
        text: dialog.body
        color: Theme.onSurfaceVariant
        font.pixelSize: 15
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    actions: [
        OutlinedButton {
            objectName: "shell.confirm.cancel"
            text: L10n.t.cancel
            focus: true
            onClicked: dialog.answer(false)
        },
        FilledButton {
            objectName: "shell.confirm.yes"
            text: dialog.confirmText
            icon.name: dialog.confirmIcon
            onClicked: dialog.answer(true)
        }
    ]
    Component.onCompleted: forceActiveFocus()
}
