import QtQuick
import Nuvaro
import Nuvaro.L10n

// Asks before a playlist is fetched over unencrypted HTTP: closes with true for Continue.
Route {
    id: route
    objectName: "import.httpConfirm"
    kind: Route.Dialog
    DialogFrame {
        focus: true
        title: L10n.t.allowHttp
        Text {
            width: parent.width
            text: L10n.t.httpBody
            color: Theme.onSurfaceVariant
            font.pixelSize: 15
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        actions: [
            OutlinedButton {
                objectName: "import.httpConfirm.cancel"
                text: L10n.t.cancel
                onClicked: route.close(false)
            },
            FilledButton {
                objectName: "import.httpConfirm.continue"
                focus: true
                text: L10n.t.continueAction
                onClicked: route.close(true)
            }
        ]
    }
}
