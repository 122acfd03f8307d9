import QtQuick
import Nuvaro
import Nuvaro.L10n

// A newer published version: Later (no) or Update (yes, focused first). Escape or a click
// outside closes it without an answer, which counts as Later.
DialogFrame {
    id: dialog
    objectName: "update.dialog"
    property string version
    title: L10n.t.updateTitle
    function answer(value) {
        var p = dialog.parent
        while (p && p.kind === undefined)
            p = p.parent
        if (p)
            p.close(value)
    }
    Text {
        objectName: "update.body"
        width: parent.width
        text: L10n.t.updateBody(dialog.version)
        color: Theme.onSurfaceVariant
        font.pixelSize: 15
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    actions: [
        CloudTextButton {
            objectName: "update.later"
            text: L10n.t.updateLater
            onClicked: dialog.answer(false)
        },
        FilledButton {
            objectName: "update.now"
            text: L10n.t.updateNow
            focus: true
            onClicked: dialog.answer(true)
        }
    ]
    Component.onCompleted: forceActiveFocus()
}
