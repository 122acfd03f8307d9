import QtQuick
import Nuvaro

// One poster of a shelf: the artwork in a 3 px frame (white while focused), the rating badge and,
// while focused, the name over a dark gradient. Left and right step along the shelf (the first
// poster leaves the content instead, once per press); Enter, Return and Select open it.
Item {
    id: poster
    property string title
    property string kind: "vod"
    property string picture
    property double rating: 0
    property bool showTitle: true
    property bool leaves: false
    signal opened()
    signal leaving()
    signal stepping(int direction)
    activeFocusOnTab: true

    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Left && poster.leaves) {
            if (!event.isAutoRepeat)
                poster.leaving()
            event.accepted = true
        } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
            poster.stepping(event.key === Qt.Key_Left ? -1 : 1)
            event.accepted = true
        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Select)
                   && !(event.modifiers & Qt.KeypadModifier) && !event.isAutoRepeat) {
            poster.opened()
            event.accepted = true
        }
    }
    // A mouse area rather than a tap handler: inside the shelves' lists it keeps the press, and a
    // list still takes over a drag.
    MouseArea {
        anchors.fill: parent
        onClicked: poster.opened()
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: "transparent"
        border.width: 3
        border.color: poster.activeFocus ? "white" : "transparent"
    }
    MediaArtwork {
        id: art
        anchors.fill: parent
        anchors.margins: 3
        radius: 11
        name: poster.title
        kind: poster.kind
        picture: poster.picture
        showTitle: poster.showTitle
    }
    RoundedFill {
        objectName: "poster.rating"
        visible: poster.rating > 0
        x: 3
        y: 3
        width: ratingText.implicitWidth + 12
        height: ratingText.implicitHeight + 6
        color: "#2563EB"
        topLeftRadius: 11
        topRightRadius: 0
        bottomLeftRadius: 0
        bottomRightRadius: 12
        Text {
            id: ratingText
            anchors.centerIn: parent
            text: poster.rating.toFixed(1)
            color: "white"
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
    Item {
        visible: poster.activeFocus && (!poster.showTitle || poster.picture.length > 0)
        anchors.fill: art
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(parent.height, nameText.implicitHeight + 28)
            radius: 11
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.87) }
            }
        }
        Text {
            id: nameText
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            text: poster.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
