import QtQuick
import Nuvaro

// The top of the shell's menu: the account's logo (when its branding has one; nothing while it
// fails to load) above the product's brand row.
Column {
    id: row
    required property string logo
    property bool showName: true
    spacing: 6

    Image {
        objectName: "shell.brandLogo"
        visible: row.logo.length > 0 && status === Image.Ready
        width: 180
        height: visible ? 36 : 0
        source: row.logo
        sourceSize.height: 108
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: LayoutMirroring.enabled ? Image.AlignRight : Image.AlignLeft
        asynchronous: true
    }
    Brand {
        objectName: "shell.brand"
        showName: row.showName
        height: 56
    }
}
