import QtQuick
import Nuvaro

// The product's mark with its name. The name fades in and out with showName; the row keeps its
// width either way.
Row {
    id: brand
    property bool showName: true
    spacing: 10
    Accessible.name: "Nuvaro"

    BroviaMark {
        size: 40
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        objectName: "brand.name"
        anchors.verticalCenter: parent.verticalCenter
        text: "Nuvaro"
        color: Theme.onSurface
        font.pixelSize: 25
        font.weight: Font.Bold
        font.letterSpacing: -1
        opacity: brand.showName ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Motion.ms(200) } }
    }
}
