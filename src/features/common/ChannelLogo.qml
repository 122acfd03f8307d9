import QtQuick
import Nuvaro

// A channel's logo in a 48 × 48 tile. Only an http or https address with a host and without user
// information is loaded; while it loads, when it fails, and for any other address the product's
// mark fills the tile in its place.
Item {
    id: logo
    property string address
    readonly property string usableAddress: CommonUi.usableImageAddress(logo.address)
    readonly property bool showsPicture: picture.status === Image.Ready
    implicitWidth: 48
    implicitHeight: 48
    width: 48
    height: 48

    Rectangle {
        id: tile
        anchors.fill: parent
        radius: 12
        color: Theme.withAlpha(Theme.primary, 0.12)
        clip: true
        antialiasing: true

        Image {
            id: picture
            objectName: "channelLogo.picture"
            anchors.fill: parent
            anchors.margins: 4
            visible: status === Image.Ready
            source: logo.usableAddress
            sourceSize.width: 144
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: true
            smooth: true
            Accessible.ignored: true
        }
        // Shown whenever no picture is.
        BroviaMark {
            objectName: "channelLogo.mark"
            anchors.fill: parent
            size: 48
            visible: !logo.showsPicture
        }
    }
}
