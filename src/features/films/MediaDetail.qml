import QtQuick
import Nuvaro
import Nuvaro.L10n

// The detail page of a film (or of a series entry that is not a series folder): the backdrop,
// the poster, the facts, genre, play and favourite buttons, the description (completed from the
// provider when the stored one is older than a day), director and cast. Play asks first whether
// to continue when the film was left at a minute or later. Every provider text is plain text.
FocusScope {
    id: page
    objectName: "films.detail"
    property MediaDetailState detail
    readonly property bool wide: width >= 760
    focus: true
    Component.onDestruction: if (page.detail) page.detail.dispose()

    function routeOf(item) {
        var p = item ? item.parent : null
        while (p) {
            if (p.kind !== undefined && p.close !== undefined && p.isTop !== undefined)
                return p
            p = p.parent
        }
        return null
    }
    function navigatorOf(item) {
        var p = item ? item.parent : null
        while (p) {
            if (p.topRoute !== undefined && p.depth !== undefined)
                return p
            p = p.parent
        }
        return null
    }
    function playOrAsk() {
        if (!page.detail.asksToResume) {
            page.detail.play(true)
            return
        }
        var nav = navigatorOf(page)
        if (!nav)
            return
        var d = page.detail
        nav.pushAwait(resumeQuestion, { body: L10n.t.resumeQuestionBody(d.positionText) }, Route.Dialog)
            .then(function(answer) {
                // Closed without an answer, or the page has gone: nothing plays.
                if (answer === true || answer === false)
                    d.play(answer)
            })
    }

    Rectangle { anchors.fill: parent; color: Theme.canvas }
    Image {
        objectName: "films.detail.backdrop"
        anchors.fill: parent
        source: page.detail ? page.detail.backdrop : ""
        sourceSize.width: 1600
        fillMode: Image.PreserveAspectCrop
        verticalAlignment: Image.AlignTop
        asynchronous: true
        Accessible.ignored: true
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.withAlpha(Theme.surface, 0.55) }
            GradientStop { position: 1; color: Theme.withAlpha(Theme.surface, 0.97) }
        }
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: Math.max(height, body.implicitHeight + body.y + 32)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Item {
            id: body
            y: 56 + (page.wide ? 32 : 24)
            x: 24
            width: scroll.width - 48
            implicitHeight: page.wide ? Math.max(poster.height, card.height) : poster.height + 16 + card.height

            MediaArtwork {
                id: poster
                objectName: "films.detail.poster"
                width: page.wide ? 200 : 150
                height: page.wide ? 300 : 225
                radius: 14
                name: page.detail ? page.detail.name : ""
                kind: page.detail ? page.detail.kind : "vod"
                showTitle: false
                picture: page.detail ? ArtworkRules.pictureUri(page.detail.poster, "", "") : ""
            }

            Rectangle {
                id: card
                x: page.wide ? poster.width + 24 : 0
                y: page.wide ? 0 : poster.height + 16
                width: body.width - x
                height: info.implicitHeight + 40
                radius: 20
                color: Theme.withAlpha(Theme.surface, 0.83)

                Column {
                    id: info
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 12

                    Text {
                        objectName: "films.detail.name"
                        width: parent.width
                        text: page.detail ? page.detail.name : ""
                        textFormat: Text.PlainText
                        color: Theme.onSurface
                        font.pixelSize: 30
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                    Flow {
                        width: parent.width
                        spacing: 8
                        visible: page.detail && (page.detail.year.length > 0 || page.detail.minutes.length > 0
                                                 || page.detail.rating.length > 0)
                        FactChip { icon: "calendar_today"; text: page.detail ? page.detail.year : ""; visible: text.length > 0 }
                        FactChip { icon: "schedule"; text: page.detail ? page.detail.minutes : ""; visible: text.length > 0 }
                        FactChip {
                            icon: "star"
                            visible: page.detail && page.detail.rating.length > 0
                            text: page.detail ? L10n.t.mediaRating + " " + page.detail.rating : ""
                        }
                    }
                    Text {
                        objectName: "films.detail.genre"
                        width: parent.width
                        visible: text.length > 0
                        text: page.detail ? page.detail.genreLine : ""
                        textFormat: Text.PlainText
                        color: Theme.primary
                        font.pixelSize: 15
                        wrapMode: Text.Wrap
                    }
                    FocusTraversalGroup {
                        width: parent.width
                        height: buttons.height
                        Row {
                            id: buttons
                            spacing: 12
                            FilledButton {
                                id: playButton
                                objectName: "films.detail.play"
                                focus: true
                                icon.name: "play_arrow"
                                text: page.detail && page.detail.asksToResume ? L10n.t.continueWatching : L10n.t.play
                                onClicked: page.playOrAsk()
                                Component.onCompleted: forceActiveFocus()
                            }
                            OutlinedButton {
                                objectName: "films.detail.favorite"
                                icon.name: page.detail && page.detail.favorite ? "star" : "star_outline"
                                text: L10n.t.favorites
                                onClicked: page.detail.toggleFavorite()
                            }
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 6
                        visible: page.detail && page.detail.loading
                        Rectangle {
                            objectName: "films.detail.progress"
                            width: parent.width
                            height: 4
                            radius: 2
                            color: Theme.withAlpha(Theme.primary, 0.24)
                            Rectangle {
                                id: bar
                                height: parent.height
                                width: parent.width * 0.3
                                radius: 2
                                color: Theme.primary
                                SequentialAnimation on x {
                                    running: page.detail && page.detail.loading && Motion.enabled
                                    loops: Animation.Infinite
                                    NumberAnimation { from: 0; to: bar.parent.width * 0.7; duration: 900 }
                                    NumberAnimation { from: bar.parent.width * 0.7; to: 0; duration: 900 }
                                }
                            }
                        }
                        Text {
                            text: L10n.t.loadingMediaDetails
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 14
                        }
                    }
                    Text {
                        id: plot
                        objectName: "films.detail.plot"
                        width: parent.width
                        text: page.detail && page.detail.plot.length > 0 ? page.detail.plot : L10n.t.noMediaDescription
                        textFormat: Text.PlainText
                        color: Theme.onSurface
                        font.pixelSize: 15
                        lineHeight: 1.3
                        wrapMode: Text.Wrap
                        maximumLineCount: page.detail && page.detail.plotExpanded ? 100000 : 10
                        elide: Text.ElideRight
                    }
                    OutlinedButton {
                        objectName: "films.detail.readMore"
                        visible: page.detail && page.detail.longPlot
                        text: page.detail && page.detail.plotExpanded ? L10n.t.showLess : L10n.t.readMore
                        onClicked: page.detail.plotExpanded = !page.detail.plotExpanded
                    }
                    Column {
                        width: parent.width
                        spacing: 4
                        visible: page.detail && page.detail.director.length > 0
                        Text { text: L10n.t.mediaDirector; color: Theme.onSurfaceVariant; font.pixelSize: 13; font.weight: Font.DemiBold }
                        Text {
                            width: parent.width
                            text: page.detail ? page.detail.director : ""
                            textFormat: Text.PlainText
                            color: Theme.onSurface
                            font.pixelSize: 15
                            wrapMode: Text.Wrap
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 4
                        visible: page.detail && page.detail.cast.length > 0
                        Text { text: L10n.t.mediaCast; color: Theme.onSurfaceVariant; font.pixelSize: 13; font.weight: Font.DemiBold }
                        Text {
                            width: parent.width
                            text: page.detail ? page.detail.cast : ""
                            textFormat: Text.PlainText
                            color: Theme.onSurface
                            font.pixelSize: 15
                            wrapMode: Text.Wrap
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 8
                        visible: page.detail && page.detail.failed
                        Text {
                            objectName: "films.detail.failed"
                            width: parent.width
                            text: L10n.t.mediaDetailsUnavailable
                            color: Theme.error
                            font.pixelSize: 14
                            wrapMode: Text.Wrap
                        }
                        OutlinedButton {
                            objectName: "films.detail.retry"
                            icon.name: "refresh"
                            text: L10n.t.retry
                            onClicked: page.detail.retry()
                        }
                    }
                }
            }
        }
    }

    // The transparent app bar over the body.
    Row {
        x: 12
        y: 4
        height: 56
        spacing: 8
        IconButton {
            objectName: "films.detail.back"
            icon.name: "arrow_back"
            iconColor: Theme.onSurface
            anchors.verticalCenter: parent.verticalCenter
            onClicked: { var r = page.routeOf(page); if (r) r.close() }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: page.detail && page.detail.kind === "series" ? L10n.t.series : L10n.t.movies
            color: Theme.onSurface
            font.pixelSize: 22
        }
    }

    Component {
        id: resumeQuestion
        DialogFrame {
            id: dialog
            objectName: "films.resume"
            title: L10n.t.resumeQuestionTitle
            property string body
            function answer(value) {
                var p = dialog.parent
                while (p && p.kind === undefined)
                    p = p.parent
                if (p)
                    p.close(value)
            }
            Text {
                width: parent.width
                text: dialog.body
                color: Theme.onSurfaceVariant
                font.pixelSize: 15
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            actions: [
                OutlinedButton {
                    objectName: "films.resume.no"
                    text: L10n.t.resumeNo
                    onClicked: dialog.answer(false)
                },
                FilledButton {
                    objectName: "films.resume.yes"
                    text: L10n.t.resumeYes
                    focus: true
                    onClicked: dialog.answer(true)
                }
            ]
            Component.onCompleted: forceActiveFocus()
        }
    }
}
