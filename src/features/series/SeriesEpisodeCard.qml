import QtQuick
import QtQuick.Templates as T
import Nuvaro
import Nuvaro.L10n

// One card of the episode row: the picture (the episode's, else the series' backdrop) in a box
// 0.6 × its width with a white ring while focused, the progress bar, the title and the facts line
// over a darkening gradient, and up to three lines of plot under it. 22 px of space follow it.
T.AbstractButton {
    id: card
    property real cardWidth: 380
    property string title
    property int season: 0
    property int episode: 0
    property string facts
    property string plot
    property string image
    property real progress: 0
    signal gainedFocus()
    signal keyEvent(var event)

    implicitWidth: card.cardWidth + 22
    implicitHeight: box.height + 12 + (plotText.visible ? plotText.height : 0)
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    text: card.title.length > 0 ? card.title : L10n.t.episodeLabel(card.season, card.episode)
    Accessible.name: card.text
    Accessible.role: Accessible.Button

    Keys.onPressed: (event) => {
        if (!event.isAutoRepeat && (event.key === Qt.Key_Select || event.key === Qt.Key_Enter
                                    || event.key === Qt.Key_Return)) {
            card.clicked()
            event.accepted = true
            return
        }
        event.accepted = false
        card.keyEvent(event)
    }
    onActiveFocusChanged: if (card.activeFocus) card.gainedFocus()

    background: null
    contentItem: Item {
        Rectangle {
            id: box
            objectName: "series.card.box"
            width: card.cardWidth
            height: card.cardWidth * 0.6
            radius: 14
            color: "#1c1c1c"
            clip: true
            Image {
                objectName: "series.card.picture"
                anchors.fill: parent
                source: CommonUi.usableImageAddress(card.image)
                sourceSize.width: 640
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
                Accessible.ignored: true
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.35; color: "transparent" }
                    GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.85) }
                }
            }
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 14
                spacing: 4
                Rectangle {
                    objectName: "series.card.progress"
                    visible: card.progress > 0
                    width: parent.width * Math.min(1, card.progress)
                    height: 6
                    radius: 3
                    color: Theme.primary
                }
                Text {
                    objectName: "series.card.title"
                    width: parent.width
                    text: card.text
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: card.activeFocus ? Theme.primary : "white"
                }
                Text {
                    objectName: "series.card.facts"
                    width: parent.width
                    text: card.facts
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: Qt.rgba(1, 1, 1, 0.75)
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: "transparent"
                border.width: 3
                border.color: card.activeFocus ? "white" : "transparent"
                Behavior on border.color { ColorAnimation { duration: 120 } }
            }
        }
        Text {
            id: plotText
            objectName: "series.card.plot"
            visible: card.plot.length > 0
            y: box.height + 12
            width: card.cardWidth
            text: card.plot
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.pixelSize: 14
            color: card.activeFocus ? Qt.rgba(1, 1, 1, 0.92) : Qt.rgba(1, 1, 1, 0.6)
        }
    }
}
