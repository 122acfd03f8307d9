import QtQuick
import QtQuick.Templates as T
import Nuvaro
import Nuvaro.L10n

// The on-screen controls over the video: a bottom panel (title, option row, timeline slot,
// transport row), a back button, a volume control, the skip button and a clock while the panel
// is hidden. They hold no playback state: the page passes every value and answers every action.
// They hide themselves after hideAfter, report each change of visibility after its frame, and
// turn arrow keys and OK into focus moves and actions. Escape and F pass on to the window.
FocusScope {
    id: chrome
    objectName: "player.chrome"

    // The video with the page's overlays, drawn beneath everything.
    default property alias video: videoSlot.data
    property string title
    property bool playing: false
    property bool filled: false
    property bool autoHide: true
    property bool showClock: false
    property real volume: 1.0
    property int hideAfter: 4000
    property Component timeline: null
    property string skipLabel: ""
    property string skipKind: "intro"
    property bool skipAvailable: false
    property bool hasSeekBy: false
    property bool hasSeekLiveBy: false
    // Panel actions: functions that may return a promise-like value completing when the panel
    // closes; null when the page offers none.
    property var onAudio: null
    property var onSubtitles: null
    property var onVideoTracks: null
    property var onInformation: null
    property var onExternalPlayer: null

    signal volumeRequested(real level)
    signal playPauseRequested()
    signal previousRequested()
    signal nextRequested()
    signal fitRequested()
    signal seekByRequested(real deltaMs)
    signal seekLiveByRequested(real deltaMs)
    signal skipRequested()
    signal visibilityReported(bool shown)
    signal backRequested()

    property bool controlsShown: true
    property bool held: false
    property var pointerOrigin: null
    property string focusedLabel: ""
    property bool alive: true
    // Anything inside the timeline slot has the focus.
    property bool timelineFocused: false
    onTimelineFocusedChanged: {
        if (timelineFocused) {
            held = true
            hideTimer.stop()
        } else {
            held = false
            arm()
        }
    }
    readonly property bool skipOffered: skipAvailable && skipLabel.length > 0
    readonly property var transportButtons: [previousButton, playButton, nextButton]
    readonly property var optionButtons: [subtitlesButton, audioButton, videoTrackButton, fitButton,
                                          externalButton, informationButton]

    Component.onCompleted: {
        arm()
        Frame.after(chrome, () => { if (chrome.alive && chrome.controlsShown) playButton.forceActiveFocus() })
    }
    Component.onDestruction: { alive = false; hideTimer.stop() }
    onAutoHideChanged: {
        if (!autoHide && !controlsShown) {
            controlsShown = true
            reportVisibility()
        }
        arm()
    }
    onHideAfterChanged: arm()

    // --- auto-hide --------------------------------------------------------------------------
    Timer {
        id: hideTimer
        interval: chrome.hideAfter
        onTriggered: {
            if (!chrome.alive)
                return
            rootNode.forceActiveFocus()
            chrome.controlsShown = false
            chrome.reportVisibility()
        }
    }
    function arm() {
        hideTimer.stop()
        if (autoHide && !held)
            hideTimer.start()
    }
    function reportVisibility() {
        const shown = controlsShown
        Frame.after(chrome, () => { if (chrome.alive) chrome.visibilityReported(shown) })
    }
    function show(focusPlay) {
        if (!controlsShown) {
            controlsShown = true
            reportVisibility()
        }
        arm()
        if (focusPlay)
            Frame.after(chrome, () => { if (chrome.alive && chrome.controlsShown) playButton.forceActiveFocus() })
    }
    function toggle() {
        if (!controlsShown) {
            show(false)
        } else if (!held) {
            hideTimer.stop()
            rootNode.forceActiveFocus()
            controlsShown = false
            reportVisibility()
        }
    }
    // Runs a panel action with the controls held up; afterwards they come back with the focus
    // on the button that opened it.
    function openPanel(action, button) {
        held = true
        hideTimer.stop()
        const finish = () => {
            if (!chrome.alive)
                return
            chrome.held = false
            chrome.show(false)
            Frame.after(chrome, () => { if (chrome.alive && chrome.controlsShown) button.forceActiveFocus() })
        }
        let pending = null
        try {
            pending = action ? action() : null
        } catch (e) {
            finish()
            throw e
        }
        if (pending && typeof pending.then === "function")
            pending.then(finish, (e) => { finish(); console.warn("player panel failed") })
        else
            finish()
    }

    // --- keys ---------------------------------------------------------------------------------
    function isOk(key) { return key === Qt.Key_Select || key === Qt.Key_Enter || key === Qt.Key_Return }
    function isNavigation(key) {
        return key === Qt.Key_Up || key === Qt.Key_Down || key === Qt.Key_Left || key === Qt.Key_Right || isOk(key)
    }
    function focusedIn(list) {
        for (let i = 0; i < list.length; ++i)
            if (list[i].activeFocus)
                return i
        return -1
    }
    function focusTimeline() {
        if (!timeline || !timelineLoader.item)
            return false
        const targets = timelineSlot.focusables()
        if (targets.length === 0)
            return false
        targets[0].forceActiveFocus()
        return true
    }
    function handleKey(event) {
        const key = event.key
        const nav = isNavigation(key)
        const transport = focusedIn(transportButtons)
        const option = focusedIn(optionButtons)
        const inRow = transport >= 0 || option >= 0
        event.accepted = true
        if (!controlsShown && skipOffered && isOk(key)) {
            skipRequested()
        } else if (!controlsShown && nav) {
            show(true)
        } else if (controlsShown && nav && !inRow && !backButton.activeFocus
                   && !(skipLoader.item && skipLoader.item.activeFocus) && !timelineFocused) {
            playButton.forceActiveFocus()
            arm()
        } else if (controlsShown && skipOffered && key === Qt.Key_Up && inRow && skipLoader.item) {
            skipLoader.item.forceActiveFocus()
            arm()
        } else if (controlsShown && skipLoader.item && skipLoader.item.activeFocus
                   && (key === Qt.Key_Down || key === Qt.Key_Up)) {
            if (key === Qt.Key_Down)
                playButton.forceActiveFocus()
            else
                backButton.forceActiveFocus()
            arm()
        } else if (controlsShown && key === Qt.Key_Up && option >= 0) {
            backButton.forceActiveFocus()
            arm()
        } else if (controlsShown && key === Qt.Key_Down && backButton.activeFocus) {
            subtitlesButton.forceActiveFocus()
            arm()
        } else if (controlsShown && key === Qt.Key_Up && transport >= 0) {
            if (!focusTimeline())
                subtitlesButton.forceActiveFocus()
            arm()
        } else if (controlsShown && key === Qt.Key_Down && option >= 0) {
            if (!focusTimeline())
                playButton.forceActiveFocus()
            arm()
        } else if (controlsShown && (key === Qt.Key_Left || key === Qt.Key_Right) && inRow) {
            const list = transport >= 0 ? transportButtons : optionButtons
            const at = transport >= 0 ? transport : option
            const next = Math.max(0, Math.min(list.length - 1, at + (key === Qt.Key_Right ? 1 : -1)))
            list[next].forceActiveFocus()
            arm()
        } else if ((key === Qt.Key_AudioRewind || key === Qt.Key_AudioForward) && (hasSeekBy || hasSeekLiveBy)) {
            const delta = key === Qt.Key_AudioRewind ? -10000 : 10000
            if (hasSeekBy)
                seekByRequested(delta)
            else
                seekLiveByRequested(delta)
            show(false)
        } else if (key === Qt.Key_MediaTogglePlayPause || key === Qt.Key_Space) {
            playPauseRequested()
            show(false)
        } else if (key === Qt.Key_MediaNext || key === Qt.Key_MediaPrevious) {
            if (key === Qt.Key_MediaNext)
                nextRequested()
            else
                previousRequested()
            show(false)
        } else {
            if (nav)
                arm()
            event.accepted = false
        }
    }
    Keys.onPressed: (event) => handleKey(event)
    // A focused button would take Space for itself (the standard activation); every button of the
    // controls hands it to handleKey instead, so Space plays or pauses wherever the focus is.

    // The node that holds the focus while the panel is hidden.
    Item {
        id: rootNode
        objectName: "player.chrome.root"
        focus: true
    }

    // --- pointer ------------------------------------------------------------------------------
    Item {
        id: videoSlot
        anchors.fill: parent
    }
    MouseArea {
        id: surface
        anchors.fill: parent
        property bool dragged: false
        onPressed: (mouse) => {
            chrome.pointerOrigin = Qt.point(mouse.x, mouse.y)
            dragged = false
        }
        onPositionChanged: (mouse) => {
            if (!pressed || chrome.pointerOrigin === null)
                return
            const dx = mouse.x - chrome.pointerOrigin.x
            const dy = mouse.y - chrome.pointerOrigin.y
            if (Math.sqrt(dx * dx + dy * dy) > 14) {
                dragged = true
                chrome.show(false)
            }
        }
        onClicked: if (!dragged) chrome.toggle()
    }

    // --- layout -------------------------------------------------------------------------------
    Loader {
        id: skipLoader
        active: chrome.skipOffered
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: chrome.controlsShown ? 190 : 48
        z: 3
        sourceComponent: SkipButton {
            // The loader takes the button's size, so the room for the label comes from the controls.
            maximumWidth: chrome.width - 48
            Keys.onSpacePressed: (event) => chrome.handleKey(event)
            label: chrome.skipLabel
            kind: chrome.skipKind
            okHint: !chrome.controlsShown && DeviceLook.isTv
            onClicked: chrome.skipRequested()
        }
    }

    Rectangle {
        id: clock
        objectName: "player.clock"
        visible: chrome.showClock && !chrome.controlsShown
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 16
        z: 2
        radius: 20
        color: "#8A000000"
        width: clockText.implicitWidth + 24
        height: clockText.implicitHeight + 12
        Text {
            id: clockText
            objectName: "player.clock.text"
            anchors.centerIn: parent
            color: "white"
            font.pixelSize: 16
            property date now: new Date()
            // The locale's short time format, hours and minutes only.
            readonly property string format: Qt.locale().timeFormat(Locale.ShortFormat).replace(/[:.]s+/, "")
            text: now.toLocaleTimeString(Qt.locale(), format)
        }
        Timer {
            running: clock.visible
            interval: 30000
            repeat: true
            onTriggered: clockText.now = new Date()
        }
        onVisibleChanged: if (visible) clockText.now = new Date()
    }

    T.Button {
        id: backButton
        objectName: "player.back"
        Keys.onSpacePressed: (event) => chrome.handleKey(event)
        visible: chrome.controlsShown
        anchors.left: parent.left
        anchors.leftMargin: 8
        y: 8
        z: 2
        implicitWidth: 48
        implicitHeight: 48
        focusPolicy: Qt.TabFocus
        text: L10n.t.close
        Accessible.name: L10n.t.close
        onClicked: chrome.backRequested()
        Keys.onEnterPressed: backButton.clicked()
        Keys.onReturnPressed: backButton.clicked()
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Select) {
                backButton.clicked()
                event.accepted = true
            }
        }
        contentItem: Item {
            Icon { anchors.centerIn: parent; name: "arrow_back"; size: 26; color: "white" }
        }
        background: Rectangle {
            radius: width / 2
            color: backButton.activeFocus ? "#FF3B6FF0" : "#73000000"
            border.width: backButton.activeFocus ? 3 : 0
            border.color: "white"
        }
    }

    Loader {
        id: volumeLoader
        active: chrome.controlsShown
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 8
        z: 2
        sourceComponent: Rectangle {
            id: pill
            objectName: "player.volumeControl"
            property real value: chrome.volume
            property real lastVolume: 1.0
            function set(v) {
                value = v
                chrome.volumeRequested(v)
                chrome.show(false)
            }
            radius: 28
            color: "#73000000"
            width: volumeRow.implicitWidth + 16
            height: 56
            Row {
                id: volumeRow
                anchors.centerIn: parent
                spacing: 4
                IconButton {
                    objectName: "player-mute"
                    Keys.onSpacePressed: (event) => chrome.handleKey(event)
                    anchors.verticalCenter: parent.verticalCenter
                    iconColor: "white"
                    icon.name: pill.value <= 0 ? "volume_off" : pill.value >= 0.5 ? "volume_up" : "volume_down"
                    onClicked: {
                        if (pill.value <= 0) {
                            pill.set(pill.lastVolume > 0 ? pill.lastVolume : 1.0)
                        } else {
                            pill.lastVolume = pill.value
                            pill.set(0)
                        }
                    }
                }
                T.Slider {
                    id: volumeSlider
                    objectName: "player-volume"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 170
                    height: 32
                    from: 0
                    to: 1
                    stepSize: 0.05
                    value: Math.max(0, Math.min(1, pill.value))
                    focusPolicy: Qt.TabFocus
                    onMoved: pill.set(volumeSlider.value)
                    background: Rectangle {
                        x: volumeSlider.leftPadding
                        y: (volumeSlider.height - height) / 2
                        width: volumeSlider.availableWidth
                        height: 2
                        color: Qt.rgba(1, 1, 1, 0.35)
                        Rectangle {
                            x: volumeSlider.mirrored ? parent.width - width : 0
                            width: volumeSlider.position * parent.width
                            height: 2
                            color: "white"
                        }
                    }
                    handle: Rectangle {
                        x: volumeSlider.leftPadding + volumeSlider.visualPosition * (volumeSlider.availableWidth - width)
                        y: (volumeSlider.height - height) / 2
                        width: 14
                        height: 14
                        radius: 7
                        color: "white"
                        border.width: volumeSlider.activeFocus ? 3 : 0
                        border.color: "#FF3B6FF0"
                    }
                }
            }
        }
    }

    Item {
        id: panel
        objectName: "player.panel"
        visible: chrome.controlsShown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: panelColumn.implicitHeight + 96 + 12
        z: 1
        property real slide: 1
        opacity: slide
        transform: Translate { y: (1 - panel.slide) * 0.35 * panel.height }
        onVisibleChanged: if (visible) slideIn.restart()
        NumberAnimation {
            id: slideIn
            target: panel
            property: "slide"
            from: 0
            to: 1
            duration: Motion.ms(240)
            easing.type: Easing.OutCubic
        }

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 0.42; color: "#CC000000" }
                GradientStop { position: 1.0; color: "#F5000000" }
            }
        }

        Column {
            id: panelColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            spacing: 4

            Item {
                id: titleBlock
                width: parent.width
                readonly property bool wide: width >= 700
                height: wide ? Math.max(titleText.height + 14, options.height) : titleText.height + 8 + options.height

                Text {
                    id: titleText
                    objectName: "player.title"
                    x: 24
                    y: titleBlock.wide ? titleBlock.height - 14 - height : 0
                    width: titleBlock.wide ? titleBlock.width - options.width - 48 : titleBlock.width - 48
                    text: chrome.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    style: Text.Raised
                    styleColor: "#80000000"
                }

                Flickable {
                    id: options
                    objectName: "player.options"
                    readonly property real rowWidth: optionRow.implicitWidth
                    width: titleBlock.wide ? Math.min(titleBlock.width * 0.6, rowWidth + 20)
                                           : Math.min(titleBlock.width, rowWidth + 20)
                    height: 92
                    x: titleBlock.wide ? titleBlock.width - width : (titleBlock.width - width) / 2
                    y: titleBlock.wide ? titleBlock.height - height : titleText.height + 8
                    contentWidth: optionRow.implicitWidth + 20
                    contentHeight: height
                    contentX: Math.max(0, contentWidth - width)
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: false
                    NumberAnimation { id: scrollAnimation; target: options; property: "contentX"; duration: Motion.ms(150) }
                    function reveal(button) {
                        const centre = button.x + button.width / 2 - width / 2
                        const target = Math.max(0, Math.min(contentWidth - width, centre))
                        scrollAnimation.to = target
                        scrollAnimation.restart()
                    }
                    Row {
                        id: optionRow
                        spacing: 4
                        PlayerControlButton {
                            id: subtitlesButton
                            objectName: "player.subtitles"
                            Keys.onSpacePressed: (event) => chrome.handleKey(event)
                            role: "option"
                            label: L10n.t.subtitles
                            iconName: "closed_caption"
                            onClicked: chrome.openPanel(chrome.onSubtitles, subtitlesButton)
                        }
                        PlayerControlButton {
                            id: audioButton
                            objectName: "player.audio"
                            Keys.onSpacePressed: (event) => chrome.handleKey(event)
                            role: "option"
                            label: L10n.t.sound
                            iconName: "equalizer"
                            onClicked: chrome.openPanel(chrome.onAudio, audioButton)
                        }
                        PlayerControlButton {
                            id: videoTrackButton
                            objectName: "player.videoTrack"
                            Keys.onSpacePressed: (event) => chrome.handleKey(event)
                            role: "option"
                            label: L10n.t.videoTrack
                            iconName: "videocam"
                            onClicked: chrome.openPanel(chrome.onVideoTracks, videoTrackButton)
                        }
                        PlayerControlButton {
                            id: fitButton
                            objectName: "player.fit"
                            Keys.onSpacePressed: (event) => chrome.handleKey(event)
                            role: "option"
                            label: chrome.filled ? L10n.t.fitPicture : L10n.t.fillScreen
                            iconName: "aspect_ratio"
                            onClicked: { chrome.fitRequested(); chrome.show(false) }
                        }
                        PlayerControlButton {
                            id: externalButton
                            objectName: "player.external"
                            Keys.onSpacePressed: (event) => chrome.handleKey(event)
                            role: "option"
                            label: L10n.t.externalPlayer
                            iconName: "tv"
                            onClicked: chrome.openPanel(chrome.onExternalPlayer, externalButton)
                        }
                        PlayerControlButton {
                            id: informationButton
                            objectName: "player.information"
                            Keys.onSpacePressed: (event) => chrome.handleKey(event)
                            role: "option"
                            label: L10n.t.playbackInformation
                            iconName: "info_outline"
                            onClicked: chrome.openPanel(chrome.onInformation, informationButton)
                        }
                    }
                }
            }

            FocusTraversalGroup {
                id: timelineSlot
                objectName: "player.timelineSlot"
                visible: chrome.timeline !== null
                width: parent.width
                height: visible ? Math.max(40, timelineLoader.implicitHeight) : 0
                Loader {
                    id: timelineLoader
                    anchors.fill: parent
                    sourceComponent: chrome.timeline
                    onLoaded: {
                        if (item && item.hasOwnProperty("intents"))
                            item.intents = {
                                controls: () => { playButton.forceActiveFocus(); chrome.arm() },
                                options: () => { subtitlesButton.forceActiveFocus(); chrome.arm() },
                                key: (event) => chrome.handleKey(event)
                            }
                    }
                }
            }

            Row {
                id: transportRow
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 24
                PlayerControlButton {
                    id: previousButton
                    objectName: "player.previous"
                    Keys.onSpacePressed: (event) => chrome.handleKey(event)
                    anchors.verticalCenter: parent.verticalCenter
                    label: chrome.hasSeekBy ? L10n.t.rewindTen : L10n.t.previous
                    iconName: chrome.hasSeekBy ? "replay_10" : "skip_previous"
                    onClicked: chrome.hasSeekBy ? chrome.seekByRequested(-10000) : chrome.previousRequested()
                }
                PlayerControlButton {
                    id: playButton
                    objectName: "player.playPause"
                    Keys.onSpacePressed: (event) => chrome.handleKey(event)
                    role: "primary"
                    label: chrome.playing ? L10n.t.pause : L10n.t.play
                    iconName: chrome.playing ? "pause" : "play_arrow"
                    onClicked: chrome.playPauseRequested()
                }
                PlayerControlButton {
                    id: nextButton
                    objectName: "player.next"
                    Keys.onSpacePressed: (event) => chrome.handleKey(event)
                    anchors.verticalCenter: parent.verticalCenter
                    label: chrome.hasSeekBy ? L10n.t.forwardTen : L10n.t.next
                    iconName: chrome.hasSeekBy ? "forward_10" : "skip_next"
                    onClicked: chrome.hasSeekBy ? chrome.seekByRequested(10000) : chrome.nextRequested()
                }
            }
        }
    }

    // Option buttons show their label while focused and scroll into view.
    Connections {
        target: chrome.Window.window
        function onActiveFocusItemChanged() {
            const item = chrome.Window.window ? chrome.Window.window.activeFocusItem : null
            let inside = false
            for (let p = item; p; p = p.parent)
                if (p === timelineSlot) {
                    inside = true
                    break
                }
            chrome.timelineFocused = inside
            for (let i = 0; i < chrome.optionButtons.length; ++i) {
                const b = chrome.optionButtons[i]
                if (b === item) {
                    chrome.focusedLabel = b.label
                    Frame.after(chrome, () => { if (chrome.alive && b.activeFocus) options.reveal(b) })
                    return
                }
            }
            chrome.focusedLabel = ""
        }
    }
    Binding { target: subtitlesButton; property: "showLabel"; value: chrome.focusedLabel === subtitlesButton.label }
    Binding { target: audioButton; property: "showLabel"; value: chrome.focusedLabel === audioButton.label }
    Binding { target: videoTrackButton; property: "showLabel"; value: chrome.focusedLabel === videoTrackButton.label }
    Binding { target: fitButton; property: "showLabel"; value: chrome.focusedLabel === fitButton.label }
    Binding { target: externalButton; property: "showLabel"; value: chrome.focusedLabel === externalButton.label }
    Binding { target: informationButton; property: "showLabel"; value: chrome.focusedLabel === informationButton.label }
}
