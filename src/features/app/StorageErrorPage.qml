import QtQuick
import Nuvaro
import Nuvaro.L10n

// Shown when the library could not be opened: one centred message and no action; only a restart
// of the program tries again.
Item {
    objectName: "app.storageError"
    Text {
        objectName: "app.storageError.text"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        text: L10n.t.storageError
        color: Theme.onSurface
        font.pixelSize: 18
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
}
