import QtQuick
import Nuvaro
import Nuvaro.L10n

// The full-screen player: a black page showing the video and the buffering mark under the
// on-screen controls, and the error panel over them. Its state and actions are the controller's;
// every key is the controls'.
Item {
    id: page
    objectName: "player.page"
    required property PlayerPageController controller

    Component.onCompleted: page.controller.start()
    // The controller's panel actions as promises for the controls (they never fail).
    function promised(task) { return new Promise((resolve) => task.then(resolve)) }
    Component.onDestruction: page.controller.dispose()

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Component {
        id: filmTimeline
        PlaybackTimeline {
            position: page.controller.positionMs
            duration: page.controller.durationMs
            live: false
            onSeekRequested: (ms) => page.controller.seekTo(ms)
        }
    }
    Component {
        id: liveTimeline
        // A 40-pixel placeholder until the first live window arrives.
        Item {
            property var intents: null
            implicitHeight: 40
            PlaybackTimeline {
                anchors.fill: parent
                visible: page.controller.hasLiveWindow
                intents: parent.intents
                position: page.controller.windowPositionMs
                duration: page.controller.windowLengthMs
                live: true
                onSeekRequested: (ms) => page.controller.seekLive(ms)
                onGoLiveRequested: page.controller.goLive()
            }
        }
    }

    PlayerChrome {
        id: chrome
        anchors.fill: parent
        focus: true
        title: page.controller.title
        playing: page.controller.playing
        filled: page.controller.fill
        autoHide: !page.controller.failed
        showClock: page.controller.showClock
        volume: page.controller.volume
        hideAfter: page.controller.hideSeconds * 1000
        timeline: page.controller.live ? (page.controller.timeshift ? liveTimeline : null) : filmTimeline
        skipAvailable: page.controller.skipOffered
        skipLabel: !page.controller.skipOffered ? ""
                 : page.controller.skipKind === "recap" ? L10n.t.skipRecap
                 : page.controller.skipKind === "next" ? L10n.t.playNextEpisode
                 : page.controller.skipKind === "forward" ? L10n.t.skipForward60 : L10n.t.skipIntro
        skipKind: page.controller.skipKind
        hasSeekBy: !page.controller.live
        hasSeekLiveBy: page.controller.live && page.controller.timeshift

        onVolumeRequested: (level) => page.controller.setVolume(level)
        onPlayPauseRequested: page.controller.playOrPause()
        onPreviousRequested: page.controller.previous()
        onNextRequested: page.controller.next()
        onFitRequested: page.controller.toggleFit()
        onSeekByRequested: (delta) => page.controller.seekBy(delta)
        onSeekLiveByRequested: (delta) => page.controller.seekLiveBy(delta)
        onSkipRequested: page.controller.skip()
        onVisibilityReported: (shown) => page.controller.setControlsVisible(shown, page.width)
        onBackRequested: page.controller.closePage(page)
        onAudio: () => page.promised(page.controller.showTracks(false, page))
        onSubtitles: () => page.promised(page.controller.showTracks(true, page))
        onVideoTracks: () => page.promised(page.controller.showVideoTracks(page))
        onInformation: () => page.promised(page.controller.showPlaybackInformation(page))
        onExternalPlayer: () => page.promised(page.controller.offerExternalPlayer(page))

        Item {
            id: videoBox
            objectName: "player.video"
            anchors.fill: parent
            Component.onCompleted: page.controller.attachVideo(videoBox)
        }

        Item {
            objectName: "player.buffering"
            visible: page.controller.buffering
            anchors.centerIn: parent
            width: 48
            height: 48
            Accessible.role: Accessible.ProgressBar
            Accessible.name: L10n.t.buffering
            Canvas {
                id: spinner
                anchors.fill: parent
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.beginPath()
                    ctx.arc(24, 24, 20, 0, Math.PI * 1.5)
                    ctx.lineWidth = 4
                    ctx.strokeStyle = "white"
                    ctx.stroke()
                }
                RotationAnimator on rotation {
                    running: spinner.visible
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                }
            }
        }
    }

    // The error panel lies over the controls, so that its button takes the pointer (the
    // controls' surface takes every tap on the picture).
    Rectangle {
        id: errorPanel
        objectName: "player.error"
        visible: page.controller.failed
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, errorColumn.implicitWidth + 64)
        height: errorColumn.implicitHeight + 64
        color: "#DE000000"
        radius: 16
        Column {
            id: errorColumn
            anchors.centerIn: parent
            width: Math.min(implicitWidth, errorPanel.width - 64)
            spacing: 16
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 520)
                text: L10n.t.playbackError
                color: "white"
                font.pixelSize: 18
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
            FilledButton {
                objectName: "player.retry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.t.retry
                icon.name: "refresh"
                // Keys stay with the controls.
                focusPolicy: Qt.NoFocus
                onClicked: page.controller.retry()
            }
        }
    }
}
