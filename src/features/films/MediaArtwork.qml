import QtQuick
import Nuvaro

// The picture of one library entry, with rounded corners. `picture` is the address to load (from
// ArtworkRules.pictureUri: "" when there is none). Without an address, or when it fails, the
// fallback shows: for a live entry the placeholder made from the name, for any other entry the
// missing-cover picture (with a caption of the name when `showTitle`). While the picture loads
// the placeholder stands in its place. Every outside text is shown as plain text.
Item {
    id: art
    property bool showTitle: false
    property string name
    property string kind: "vod"
    property string picture
    property real radius: 0
    property real initialsSize: Math.max(14, Math.min(width, height) * 0.3)
    readonly property bool live: art.kind === "live"
    readonly property int pictureStatus: net.status
    // What is shown: "picture", "placeholder" or "cover".
    readonly property string shown: net.status === Image.Ready ? "picture"
                                    : (art.picture.length === 0 || net.status === Image.Error)
                                      ? (art.live ? "placeholder" : "cover")
                                      : "placeholder"
    clip: false

    // The placeholder: the name's gradient with the name or its initials.
    Item {
        id: placeholder
        objectName: "artwork.placeholder"
        anchors.fill: parent
        visible: art.shown === "placeholder" || (art.showTitle && art.picture.length > 0 && art.shown !== "cover")
        RoundedFill {
            anchors.fill: parent
            radius: art.radius
            startColor: ArtworkRules.startColor(art.name)
            endColor: ArtworkRules.endColor(art.name)
        }
        Text {
            objectName: "artwork.title"
            visible: art.showTitle
            anchors.fill: parent
            anchors.margins: 10
            text: art.name
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 14
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
        }
        Text {
            objectName: "artwork.initials"
            visible: !art.showTitle
            anchors.centerIn: parent
            text: ArtworkRules.initials(art.name)
            textFormat: Text.PlainText
            color: "white"
            opacity: 0.85
            font.pixelSize: art.initialsSize
            font.weight: Font.ExtraBold
        }
    }

    // The network picture, decoded at 360 pixels wide, drawn cropped to cover.
    Image {
        id: net
        objectName: "artwork.network"
        source: art.picture
        sourceSize.width: ArtworkRules.decodeWidth
        asynchronous: true
        cache: true
        visible: false
        Accessible.ignored: true
    }
    RoundedMask {
        objectName: "artwork.picture"
        anchors.fill: parent
        visible: net.status === Image.Ready
        source: net
        sourceSize: Qt.size(net.implicitWidth, net.implicitHeight)
        radius: art.radius
    }

    // The missing cover of a film or series, with a caption of the name when asked.
    Loader {
        objectName: "artwork.cover"
        anchors.fill: parent
        active: art.shown === "cover"
        visible: active
        sourceComponent: Item {
            Image {
                id: cover
                source: ArtworkRules.coverMissing
                sourceSize.width: ArtworkRules.decodeWidth
                visible: false
                Accessible.ignored: true
            }
            RoundedMask {
                anchors.fill: parent
                source: cover
                sourceSize: Qt.size(cover.implicitWidth, cover.implicitHeight)
                radius: art.radius
            }
            RoundedFill {
                objectName: "artwork.caption"
                visible: art.showTitle
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: Math.min(parent.height, caption.implicitHeight + 16)
                color: Qt.rgba(0, 0, 0, 0.54)
                topLeftRadius: 0
                topRightRadius: 0
                bottomLeftRadius: art.radius
                bottomRightRadius: art.radius
                Text {
                    id: caption
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 8
                    text: art.name
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
            }
        }
    }
}
