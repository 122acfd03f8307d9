import QtQuick
import Nuvaro
import Nuvaro.L10n

// The live-TV page: the preview and the information panel above the mini guide, whose rows are
// the shell's live entries (a channel cell and the channel's programmes on the timeline). The
// page object (LiveTvPageState) holds every value and rule; this file lays out what it says and
// hands it keys, taps and drags.
//
// The page itself is the shell's content entry: focus that arrives on it moves on to the
// remembered row, unless a pointer was used over the page in the last 3 s.
FocusScope {
    id: page
    objectName: "live.page"
    required property ShellState shellState
    readonly property LiveTvPageState ps: pageState
    readonly property color accent: "#5AA2FF"
    activeFocusOnTab: false
    // Time runs from left to right on the guide in every language: the page is never mirrored.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    LiveTvPageState {
        id: pageState
        objectName: "live.state"
        shellState: page.shellState
    }

    function relayout() { pageState.slot(width, height, Window.width, Window.height) }
    onWidthChanged: relayout()
    onHeightChanged: relayout()
    Window.onWidthChanged: relayout()
    Window.onHeightChanged: relayout()
    Component.onCompleted: {
        pageState.watchPointer(page)
        relayout()
        page.shellState.contentEntry = page
    }
    onVisibleChanged: if (visible) page.shellState.contentEntry = page

    onActiveFocusChanged: {
        pageState.pageFocus(activeFocus)
        if (activeFocus && Window.activeFocusItem === page && pageState.entryFocused())
            enterGuide()
    }

    // The list position that keeps three rows above row `index`, clamped to the list's extent.
    function scrollTargetFor(index) {
        return pageState.rowScrollTarget(index, Math.max(0, rows.contentHeight - rows.height))
    }
    function keepRowInView(index) {
        var target = scrollTargetFor(index)
        if (Math.abs(rows.contentY - target) < 1)
            return
        scroll.stop()
        if (!Motion.enabled) {
            rows.contentY = target
        } else {
            scroll.to = target
            scroll.start()
        }
    }
    function enterGuide() {
        var row = pageState.enterGuideRow()
        if (row < 0)
            return
        scroll.stop()
        rows.contentY = scrollTargetFor(row)
        Qt.callLater(function() {
            var item = rows.itemAtIndex(row)
            if (item && page.visible)
                item.cell.forceActiveFocus(Qt.OtherFocusReason)
        })
    }
    // The cell of a row, when it is built.
    function cellAt(index) {
        var item = rows.itemAtIndex(index)
        return item ? item.cell : null
    }

    // Pointer presses and moves anywhere on the page are seen without being taken.
    onWindowChanged: pageState.watchPointer(page)

    // The top area: the preview and the information panel.
    Item {
        id: topArea
        objectName: "live.topArea"
        y: pageState.topMargin
        width: parent.width
        height: pageState.topAreaHeight

        Rectangle {
            id: preview
            objectName: "live.preview"
            x: 16
            width: pageState.previewWidth
            height: pageState.previewHeight
            radius: 12
            color: Theme.panel
            clip: true

            Rectangle {
                anchors.fill: parent
                color: "black"
                visible: pageState.previewShowsVideo
            }
            Item {
                id: previewBox
                objectName: "live.previewBox"
                anchors.fill: parent
                Component.onCompleted: pageState.setPreviewBox(previewBox)
            }
            ChannelLogo {
                objectName: "live.previewLogo"
                anchors.centerIn: parent
                visible: !pageState.previewShowsVideo
                address: pageState.previewLogo
            }
            TapHandler { onTapped: pageState.tapPreview() }
        }

        // The information panel of the info focus.
        Item {
            id: info
            objectName: "live.info"
            anchors.left: preview.right
            anchors.leftMargin: pageState.previewGap
            anchors.right: parent.right
            anchors.rightMargin: 16
            height: pageState.previewHeight
            clip: true
            visible: !pageState.infoEmpty

            Text {
                id: infoTitle
                objectName: "live.info.title"
                width: parent.width
                text: pageState.infoTitle
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 24
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Item {
                id: timeLine
                objectName: "live.info.timeLine"
                anchors.top: infoTitle.bottom
                anchors.topMargin: 6
                width: parent.width
                height: Math.max(span.implicitHeight, group.implicitHeight)
                Row {
                    id: spanRow
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0
                    Text {
                        id: span
                        objectName: "live.info.timeSpan"
                        visible: pageState.infoHasProgramme
                        text: pageState.infoTimeSpan
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        color: Theme.onSurface
                    }
                    Item { width: 14; height: 1; visible: progress.visible }
                    Rectangle {
                        id: progress
                        objectName: "live.info.progress"
                        visible: pageState.infoOnNow && !pageState.compact
                        anchors.verticalCenter: parent.verticalCenter
                        width: 72
                        height: 4
                        radius: 2
                        color: Theme.withAlpha(Theme.onSurfaceVariant, 0.35)
                        Rectangle {
                            width: parent.width * pageState.infoProgress
                            height: parent.height
                            radius: 2
                            color: Theme.onSurface
                        }
                    }
                    Item { width: 10; height: 1; visible: progress.visible }
                    Text {
                        objectName: "live.info.minutesLeft"
                        visible: progress.visible
                        text: pageState.infoMinutesLeft + " min"
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        color: Theme.onSurface
                    }
                }
                Text {
                    id: group
                    objectName: "live.info.group"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, Math.min(implicitWidth, parent.width - spanRow.width - 16))
                    horizontalAlignment: Text.AlignRight
                    text: pageState.infoGroup
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
            }
            // The description, from the top for each channel and programme.
            Flickable {
                id: description
                objectName: "live.info.description"
                readonly property string key: pageState.infoDescriptionKey
                onKeyChanged: contentY = 0
                anchors.top: timeLine.bottom
                anchors.topMargin: 8
                anchors.bottom: parent.bottom
                width: parent.width
                visible: pageState.infoDescription.length > 0
                clip: true
                contentHeight: descriptionText.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                Text {
                    id: descriptionText
                    width: description.width
                    text: pageState.infoDescription
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 15
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }

    // The timeline: the ruler above the channel rows, the now line over both. Horizontal drags
    // anywhere over it pan the guide.
    Item {
        id: timeline
        objectName: "live.timeline"
        anchors.top: topArea.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        DragHandler {
            id: drag
            target: null
            yAxis.enabled: false
            property real last: 0
            onActiveChanged: {
                last = 0
                if (!active)
                    pageState.dragEnd()
            }
            onTranslationChanged: {
                pageState.drag(translation.x - last)
                last = translation.x
            }
        }

        // The ruler: today's date and the clock over the column, the half hours over the timeline.
        Item {
            id: ruler
            objectName: "live.ruler"
            width: parent.width
            height: pageState.rulerHeight
            Text {
                objectName: "live.ruler.date"
                x: 16
                width: pageState.columnWidth - 16
                anchors.verticalCenter: parent.verticalCenter
                text: pageState.rulerDate
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: Font.Bold
                color: Theme.primary
            }
            Item {
                x: pageState.columnWidth
                width: pageState.viewportWidth
                height: parent.height
                clip: true
                Repeater {
                    model: pageState.rulerLabels
                    Text {
                        required property int index
                        required property string modelData
                        x: index * 150 - pageState.shownOffset + 6
                        y: 6
                        text: modelData
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1.5
                color: Theme.outlineVariant
            }
        }

        FocusTraversalGroup {
            id: rowsGroup
            anchors.top: ruler.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            ListView {
                id: rows
                objectName: "live.rows"
                anchors.fill: parent
                clip: true
                model: pageState.channels
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick
                cacheBuffer: 4 * 46
                footer: Item { width: 1; height: 24 }

                NumberAnimation {
                    id: scroll
                    target: rows
                    property: "contentY"
                    duration: 160
                    easing.type: Easing.OutCubic
                }

                function nearEnd() {
                    if (contentHeight - (contentY + height) < 400)
                        page.shellState.requestMore()
                }
                onContentYChanged: nearEnd()
                onCountChanged: if (count > 0) nearEnd()

                delegate: LiveChannelRow {
                    width: rows.width
                    pageState: page.ps
                    accent: page.accent
                    onFocusedRow: function(index) {
                        pageState.focusRow(index)
                        page.keepRowInView(index)
                    }
                }
            }
        }

        // The now line.
        Item {
            objectName: "live.nowLine"
            anchors.fill: parent
            visible: pageState.nowLineShown
            enabled: false
            Rectangle {
                x: pageState.nowLineX - 1
                y: 24
                width: 2
                height: parent.height - 24
                color: page.accent
            }
            Rectangle {
                x: pageState.nowLineX - 5
                y: 19
                width: 10
                height: 10
                radius: 5
                color: page.accent
            }
        }
    }
}
