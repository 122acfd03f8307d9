import QtQuick
import Nuvaro
import Nuvaro.L10n

// The top-ten carousel over the shelves: the title's backdrop (cross-faded, faded out towards the
// bottom), the header with the 9-second clock, the facts, name, rank and plot, and the previous,
// watch and next buttons. The watch button holds the shell's content entry.
Item {
    id: hero
    objectName: "films.hero"
    property ShellState shellState
    property GenreShelvesState shelves
    property real topPadding: 0
    readonly property TopTenHeroState heroState: hs
    readonly property bool portrait: hero.Window.window ? hero.Window.height > hero.Window.width : false
    signal buttonFocused()
    clip: true

    TopTenHeroState {
        id: hs
        objectName: "films.hero.state"
        shelves: hero.shelves
    }
    Component.onCompleted: {
        hs.begin()
        if (hero.shellState)
            hero.shellState.contentEntry = watch
    }

    // The picture layer and its gradients, faded out towards the bottom by the mask.
    Item {
        id: backdrop
        anchors.fill: parent
        layer.enabled: true
        layer.effect: RoundedMask { fadeOut: true }
        property string shown: hs.picture
        property real align: hs.pictureAlign
        Component.onCompleted: { frontImage.source = shown; front.alignY = align }
        onShownChanged: {
            back.alignY = front.alignY
            backImage.source = frontImage.source
            frontImage.source = shown
            front.alignY = align
            front.opacity = 0
            fade.restart()
        }
        Image {
            id: backImage
            visible: false
            asynchronous: true
            sourceSize.width: 1600
            Accessible.ignored: true
        }
        Image {
            id: frontImage
            objectName: "films.hero.picture"
            visible: false
            asynchronous: true
            sourceSize.width: 1600
            Accessible.ignored: true
        }
        RoundedMask {
            id: back
            anchors.fill: parent
            source: backImage
            visible: backImage.status === Image.Ready
            sourceSize: Qt.size(backImage.implicitWidth, backImage.implicitHeight)
        }
        RoundedMask {
            id: front
            anchors.fill: parent
            source: frontImage
            visible: frontImage.status === Image.Ready
            sourceSize: Qt.size(frontImage.implicitWidth, frontImage.implicitHeight)
        }
        NumberAnimation {
            id: fade
            target: front
            property: "opacity"
            from: 0
            to: 1
            duration: Motion.ms(600)
        }
        Rectangle {
            anchors.fill: parent
            visible: hero.portrait
            gradient: Gradient {
                GradientStop { position: 0.2; color: "transparent" }
                GradientStop { position: 0.55; color: Qt.rgba(0, 0, 0, 0.5) }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.9) }
            }
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.92) }
                GradientStop { position: 0.38; color: Qt.rgba(0, 0, 0, 0.55) }
                GradientStop { position: 0.75; color: "transparent" }
            }
        }
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.topMargin: hero.topPadding + 22
        anchors.bottomMargin: 54

        Row {
            width: parent.width
            Text {
                objectName: "films.hero.header"
                text: L10n.t.topTen + (hero.shelves && hero.shelves.fromTrakt ? " · Trakt" : "")
                color: Theme.primary
                font.pixelSize: 16
                font.weight: Font.ExtraBold
                font.letterSpacing: 1.0
                width: parent.width - 120
            }
            Rectangle {
                objectName: "films.hero.clock"
                width: 120
                height: 4
                radius: 3
                anchors.verticalCenter: parent.verticalCenter
                color: Qt.rgba(1, 1, 1, 0.24)
                Rectangle {
                    width: parent.width * hs.progress
                    height: parent.height
                    radius: 3
                    color: "white"
                }
            }
        }

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 0
            Text {
                objectName: "films.hero.facts"
                visible: text.length > 0
                text: hs.facts
                textFormat: Text.PlainText
                color: Theme.onSurfaceVariant
                font.pixelSize: 16
            }
            Item { width: 1; height: 4 }
            Text {
                objectName: "films.hero.name"
                width: parent.width * (hero.portrait ? 0.9 : 0.55)
                text: hs.current.name !== undefined ? hs.current.name : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 28
                font.weight: Font.ExtraBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item { width: 1; height: 10 }
            Row {
                spacing: 16
                width: parent.width
                Text {
                    id: rank
                    objectName: "films.hero.rank"
                    text: String(hs.index + 1)
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 72
                    font.weight: Font.ExtraLight
                    lineHeight: 1.0
                }
                Text {
                    visible: text.length > 0
                    anchors.verticalCenter: rank.verticalCenter
                    width: (parent.width - rank.width - 16) * (hero.portrait ? 0.95 : 0.5)
                    text: hs.current.plot !== undefined ? hs.current.plot : ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    lineHeight: 1.35
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
            }
            Item { width: 1; height: 16 }
            Row {
                spacing: 12
                HeroRoundButton {
                    id: previous
                    objectName: "films.hero.previous"
                    icon: "chevron_left"
                    onPressed: hs.step(-1, true)
                    onFocused: hero.buttonFocused()
                    extraKey: function(event) {
                        if (event.key !== Qt.Key_Left)
                            return false
                        if (hero.shellState)
                            hero.shellState.returnFromContent()
                        return true
                    }
                }
                HeroRoundButton {
                    id: watch
                    objectName: "films.hero.watch"
                    icon: hs.searchOnly ? "search" : "play_arrow"
                    label: hs.searchOnly ? L10n.t.traktSearchInLibrary : L10n.t.watchNow
                    onPressed: hs.watch()
                    onFocused: hero.buttonFocused()
                }
                HeroRoundButton {
                    id: next
                    objectName: "films.hero.next"
                    icon: "chevron_right"
                    onPressed: hs.step(1, true)
                    onFocused: hero.buttonFocused()
                    extraKey: function(event) { return event.key === Qt.Key_Right }
                }
            }
        }
    }
}
