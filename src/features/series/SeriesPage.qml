import QtQuick
import Nuvaro
import Nuvaro.L10n

// The series page in its TV layout: a black page with the series' backdrop under two darkening
// gradients, and two pages that slide over each other — the hero (description, play and favourite
// pills) and the episodes (season pills over a row of episode cards). While the episodes show, a
// back request closes them instead of the page. All state and rules are the state object's.
FocusScope {
    id: page
    objectName: "series.page"
    required property SeriesPageState state
    readonly property bool episodesOpen: page.state.episodesOpen
    readonly property real cardWidth: page.state.cardWidthFor(page.width)
    // 0 while the hero shows, 1 while the episodes show; the two pages slide by it.
    property real slide: page.episodesOpen ? 1 : 0
    Behavior on slide { NumberAnimation { duration: 320; easing.type: Easing.InOutCubic } }
    focus: true

    function backGuard() {
        if (page.state.episodesOpen) {
            page.toggleEpisodes(false)
            return false
        }
        return true
    }
    Component.onCompleted: {
        page.state.view = page
        if (page.window)
            page.state.guardBack(page, page.backGuard)
    }
    onWindowChanged: if (page.window) page.state.guardBack(page, page.backGuard)

    function toggleEpisodes(open) {
        // (The route holding the page exists by now, also when the page was built before it.)
        page.state.guardBack(page, page.backGuard)
        if (!page.state.toggleEpisodes(open))
            return
        Frame.after(page, function() {
            if (!page.state)
                return
            if (open) {
                const pill = seasonRow.itemAtIndex(page.state.seasonIndex) || seasonRow.itemAtIndex(0)
                if (pill)
                    pill.forceActiveFocus()
            } else {
                playPill.forceActiveFocus()
            }
        })
    }
    function focusCards() {
        if (!page.state.loaded || page.state.seasonCount === 0)
            return
        const target = page.state.cardTarget()
        const maxX = Math.max(0, cardRow.contentWidth - cardRow.width)
        cardRow.contentX = Math.max(0, Math.min((page.cardWidth + 22) * target, maxX))
        Frame.after(page, function() {
            const card = cardRow.itemAtIndex(target)
            if (card)
                card.forceActiveFocus()
        })
    }
    function focusSeasonPill() {
        const pill = seasonRow.itemAtIndex(page.state.seasonIndex)
        if (pill)
            pill.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    Image {
        objectName: "series.backdrop"
        anchors.fill: parent
        source: CommonUi.usableImageAddress(page.state.backdrop)
        sourceSize.width: 1600
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignTop
        asynchronous: true
        visible: status === Image.Ready
        Accessible.ignored: true
    }
    Rectangle {
        id: acrossShade
        anchors.fill: parent
        property real leftAlpha: page.episodesOpen ? 0.86 : 0.9
        property real rightAlpha: page.episodesOpen ? 0.8 : 0.2
        Behavior on leftAlpha { NumberAnimation { duration: 320 } }
        Behavior on rightAlpha { NumberAnimation { duration: 320 } }
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, acrossShade.leftAlpha) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, acrossShade.rightAlpha) }
        }
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.55; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.85) }
        }
    }

    // ---- hero page
    FocusScope {
        id: hero
        objectName: "series.hero"
        width: page.width
        height: page.height
        y: -page.slide * page.height
        visible: page.slide < 1
        enabled: !page.episodesOpen
        focus: !page.episodesOpen
        Accessible.ignored: page.episodesOpen

        Column {
            id: heroColumn
            x: 48
            y: 40
            width: page.width * 0.42
            height: page.height - 80
            spacing: 14

            Row {
                spacing: 12
                width: parent.width
                IconButton {
                    id: backButton
                    objectName: "series.back"
                    icon.name: "arrow_back"
                    iconColor: "white"
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: page.state.requestBack()
                }
                Text {
                    objectName: "series.name"
                    width: parent.width - backButton.width - 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.state.name
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 34
                    font.weight: Font.Bold
                    color: "white"
                }
            }
            Item {
                width: 1
                height: heroColumn.height - heroColumn.children[0].height - bottomPart.height - heroColumn.spacing * 2
            }
            Column {
                id: bottomPart
                width: parent.width
                spacing: 14
                Text {
                    objectName: "series.facts"
                    visible: text.length > 0
                    width: parent.width
                    text: page.state.facts
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: 17
                    color: Theme.primary
                }
                Text {
                    objectName: "series.plot"
                    visible: text.length > 0
                    width: parent.width
                    text: page.state.plot
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    font.pixelSize: 17
                    lineHeight: 1.15
                    color: Qt.rgba(1, 1, 1, 0.88)
                }
                Text {
                    objectName: "series.credits"
                    readonly property string line: page.state.cast.length > 0 || page.state.director.length > 0
                        ? [page.state.cast.length > 0 ? L10n.t.mediaCast + ": " + page.state.cast : "",
                           page.state.director.length > 0 ? L10n.t.mediaDirector + ": " + page.state.director : ""]
                              .filter(function(s) { return s.length > 0 }).join("\n")
                        : ""
                    visible: line.length > 0
                    width: parent.width
                    text: line
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
                Text {
                    objectName: "series.error"
                    visible: page.state.failed
                    width: parent.width
                    text: L10n.t.episodesError
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 17
                    color: Theme.error
                }
                SeriesPill {
                    id: playPill
                    objectName: "series.play"
                    width: parent.width
                    focus: true
                    iconName: page.state.failed ? "refresh" : "play_arrow"
                    label: page.state.failed ? L10n.t.retry
                                             : page.state.resumeLabel(L10n.t.watchNow, L10n.t.resumePlayback, page.state.revision)
                    onClicked: page.state.failed ? page.state.retry() : page.state.playNext()
                    onKeyEvent: (event) => {
                        if (event.key === Qt.Key_Down && !event.isAutoRepeat) {
                            favoritePill.forceActiveFocus()
                            event.accepted = true
                        }
                    }
                }
                SeriesPill {
                    id: favoritePill
                    objectName: "series.favorite"
                    width: parent.width
                    iconName: page.state.favorite ? "favorite" : "favorite_border"
                    label: page.state.favorite ? L10n.t.removeFromFavorites : L10n.t.addToFavorites
                    onClicked: page.state.toggleFavorite()
                    onKeyEvent: (event) => {
                        if (event.isAutoRepeat)
                            return
                        if (event.key === Qt.Key_Up) {
                            playPill.forceActiveFocus()
                            event.accepted = true
                        } else if (event.key === Qt.Key_Down) {
                            page.toggleEpisodes(true)
                            event.accepted = true
                        }
                    }
                }
                MouseArea {
                    objectName: "series.allEpisodes"
                    width: parent.width
                    height: hint.height + 8
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.toggleEpisodes(true)
                    Column {
                        id: hint
                        anchors.horizontalCenter: parent.horizontalCenter
                        opacity: 0.6
                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "keyboard_arrow_down"
                            size: 26
                            color: "white"
                        }
                        Text {
                            text: L10n.t.allEpisodes
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            color: "white"
                        }
                    }
                }
            }
        }
    }

    // ---- episodes page
    FocusScope {
        id: episodesPage
        objectName: "series.episodes"
        width: page.width
        height: page.height
        y: (1 - page.slide) * page.height
        visible: page.slide > 0
        enabled: page.episodesOpen
        focus: page.episodesOpen
        Accessible.ignored: !page.episodesOpen

        ProgressRing {
            objectName: "series.episodes.loading"
            anchors.centerIn: parent
            visible: !page.state.loaded
        }
        Text {
            objectName: "series.noEpisodes"
            anchors.centerIn: parent
            visible: page.state.loaded && page.state.seasonCount === 0
            text: L10n.t.noEpisodes
            textFormat: Text.PlainText
            font.pixelSize: 20
            color: "white"
        }
        Item {
            anchors.fill: parent
            visible: page.state.loaded && page.state.seasonCount > 0
            readonly property real inset: page.width * 0.03

            Text {
                x: parent.inset
                y: 40
                width: parent.width - 2 * parent.inset - 80
                text: page.state.name
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 28
                font.weight: Font.Bold
                color: "white"
            }
            ListView {
                id: seasonRow
                objectName: "series.seasons"
                x: parent.inset
                width: parent.width - 2 * parent.inset
                height: 58
                anchors.bottom: cardRow.top
                anchors.bottomMargin: 16
                orientation: ListView.Horizontal
                keyNavigationEnabled: false
                spacing: 14
                clip: true
                model: page.state.seasons
                boundsBehavior: Flickable.StopAtBounds
                delegate: SeriesPill {
                    required property int index
                    required property int number
                    objectName: "series.season." + index
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    compact: true
                    selected: index === page.state.seasonIndex
                    iconName: selected ? "check" : ""
                    label: L10n.t.seasonLabel(number)
                    onGainedFocus: {
                        page.state.selectSeason(index)
                        seasonRow.positionViewAtIndex(index, ListView.Contain)
                    }
                    // A click (which does not move the focus) chooses the season as gaining the
                    // focus does, then goes to its cards.
                    onClicked: {
                        page.state.selectSeason(index)
                        page.focusCards()
                    }
                    onKeyEvent: (event) => {
                        if (event.isAutoRepeat)
                            return
                        if (event.key === Qt.Key_Up) {
                            page.toggleEpisodes(false)
                            event.accepted = true
                        } else if (event.key === Qt.Key_Down) {
                            page.focusCards()
                            event.accepted = true
                        }
                    }
                }
            }
            ListView {
                id: cardRow
                objectName: "series.cards"
                x: parent.inset
                width: parent.width - 2 * parent.inset
                height: page.cardWidth * 0.6 + 130
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 36
                orientation: ListView.Horizontal
                keyNavigationEnabled: false
                clip: true
                cacheBuffer: page.cardWidth * 2
                boundsBehavior: Flickable.StopAtBounds
                highlightFollowsCurrentItem: false
                model: page.state.episodes
                // A new season starts at its first card.
                Connections {
                    target: page.state
                    function onSeasonIndexChanged() { cardRow.contentX = 0 }
                }
                delegate: SeriesEpisodeCard {
                    required property int index
                    required property var model
                    objectName: "series.card." + index
                    title: model.title
                    season: model.season
                    episode: model.episode
                    facts: model.facts
                    plot: model.plot
                    image: model.image
                    progress: model.progress
                    cardWidth: page.cardWidth
                    onGainedFocus: {
                        page.state.rememberCard(index)
                        cardRow.positionViewAtIndex(index, ListView.Contain)
                    }
                    // A clicked card takes the focus, so that the keys go on from it when the
                    // player closes.
                    onClicked: {
                        if (!activeFocus)
                            forceActiveFocus()
                        page.state.playEpisode(index)
                    }
                    onKeyEvent: (event) => {
                        if (event.key === Qt.Key_Down) {
                            event.accepted = true
                        } else if (event.key === Qt.Key_Up && !event.isAutoRepeat) {
                            page.focusSeasonPill()
                            event.accepted = true
                        }
                    }
                }
            }
        }
    }

    IconButton {
        objectName: "series-hide-episodes"
        visible: page.episodesOpen
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 24
        icon.name: "keyboard_arrow_up"
        iconColor: "white"
        focusPolicy: Qt.NoFocus
        onClicked: page.toggleEpisodes(false)
    }
}
