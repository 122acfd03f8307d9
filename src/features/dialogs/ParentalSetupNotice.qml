import QtQuick
import Nuvaro
import Nuvaro.L10n

// Shown instead of the PIN dialog when adult content is asked for while no PIN exists.
Route {
    id: route
    objectName: "parental.setupNotice"
    kind: Route.Dialog
    DialogFrame {
        focus: true
        title: L10n.t.parentalControls
        Text {
            width: parent.width
            text: L10n.t.parentalSetupRequired
            color: Theme.onSurfaceVariant
            font.pixelSize: 15
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        actions: [
            OutlinedButton {
                objectName: "parental.setupNotice.cancel"
                focus: true
                text: L10n.t.cancel
                onClicked: route.close(false)
            }
        ]
    }
}
