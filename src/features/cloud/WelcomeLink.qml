import QtQuick
import Nuvaro
import Nuvaro.L10n

// The welcome screen's invitation to link the device with the web account, shown while a cloud
// link exists and is not linked; its button opens the pairing screen.
Column {
    id: link
    required property ShellState shellState
    objectName: "shell.welcome.link"
    visible: shellState.cloudUnlinked
    spacing: 12

    Text {
        objectName: "shell.welcome.linkBody"
        width: Math.min(580, link.width)
        text: L10n.t.welcomeLinkBody
        textFormat: Text.PlainText
        color: Theme.onSurfaceVariant
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }
    OutlinedButton {
        objectName: "shell.welcome.linkButton"
        icon.name: "qr_code"
        text: L10n.t.welcomeLink
        onClicked: link.shellState.openPairing()
    }
}
