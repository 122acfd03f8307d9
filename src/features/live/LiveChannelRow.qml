import QtQuick
import Nuvaro

// One row of the live page's guide, 46 high: the channel cell (number, logo, name, the play mark
// of the preview channel) and the channel's programmes on the clipped timeline.
Item {
    id: row
    required property int index
    required property string entryId
    required property string name
    required property string logo
    required property LiveTvPageState pageState
    property color accent: "#5AA2FF"
    readonly property alias cell: cell
    readonly property LiveTvPageState ps: row.pageState
    readonly property bool isPreview: ps.previewChannelId === row.entryId
    readonly property bool isInfoChannel: ps.focusChannelId === row.entryId
    // The drawable blocks, read again with each guide load and when the row moves.
    property var segments: []
    function readSegments() { segments = ps.segmentsFor(row.index) }
    Connections {
        target: row.ps
        function onGuideChanged() { row.readSegments() }
    }
    onIndexChanged: readSegments()
    Component.onCompleted: readSegments()
    signal focusedRow(int index)
    objectName: "live.row." + index
    height: 46

    Rectangle {
        id: cell
        objectName: "live.cell." + row.index
        readonly property bool compact: row.ps.columnWidth < 120
        readonly property bool focused: activeFocus
        width: row.ps.columnWidth
        height: row.height
        radius: 8
        color: focused ? Theme.focusFill : "transparent"
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: row.name

        onActiveFocusChanged: if (activeFocus) row.focusedRow(row.index)
        Keys.onPressed: function(event) {
            event.accepted = row.ps.cellKey(row.index, event.key, true, event.isAutoRepeat)
        }
        Keys.onReleased: function(event) {
            event.accepted = row.ps.cellKey(row.index, event.key, false, event.isAutoRepeat)
        }
        TapHandler { onTapped: row.ps.selectRow(row.index) }

        Row {
            anchors.fill: parent
            Text {
                objectName: "live.cell.number"
                width: cell.compact ? 24 : 34
                height: parent.height
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: row.index + 1
                font.pixelSize: cell.compact ? 12 : 16
                font.weight: Font.Bold
                color: cell.focused ? Theme.onFocusMuted : Theme.onSurface
            }
            Item {
                width: 36
                height: parent.height
                ChannelLogo {
                    anchors.centerIn: parent
                    scale: 36 / 48
                    address: row.logo
                }
            }
            Item { width: cell.compact ? 0 : 10; height: 1 }
            Text {
                objectName: "live.cell.name"
                visible: !cell.compact
                width: Math.max(0, cell.width - 34 - 36 - 10 - (playMark.visible ? 30 : 6))
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: row.name
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.Bold
                color: cell.focused ? Theme.onFocus : row.isPreview ? row.accent : Theme.onSurface
            }
            Icon {
                id: playMark
                objectName: "live.cell.playing"
                visible: !cell.compact && row.isPreview
                anchors.verticalCenter: parent.verticalCenter
                name: "play_arrow"
                size: 22
                color: cell.focused ? "#1D4ED8" : row.accent
            }
        }
    }

    // The programmes, shifted by the shown offset; blocks far outside the viewport are left out.
    Item {
        id: lane
        x: row.ps.columnWidth
        width: row.ps.viewportWidth
        height: row.height
        clip: true
        readonly property real offset: row.ps.shownOffset
        readonly property var shown: row.segments.length > 0 ? row.segments
                                     : [{ left: 0, right: row.ps.timelineWidth, title: "", start: -1 }]

        Repeater {
            model: lane.shown
            Rectangle {
                id: block
                required property var modelData
                readonly property real segLeft: modelData.left
                readonly property real segRight: modelData.right
                readonly property bool inRange: segRight - lane.offset >= -40 && segLeft - lane.offset <= lane.width + 40
                readonly property bool selected: row.isInfoChannel && row.ps.focusProgrammeStart === modelData.start
                                                 && modelData.start >= 0
                readonly property real labelShift: Math.max(0, Math.min(lane.offset - segLeft, Math.max(segRight - segLeft - 90, 0)))
                objectName: "live.block"
                visible: inRange
                x: segLeft - lane.offset
                y: 1
                width: Math.max(0, segRight - segLeft - 2)
                height: row.height - 2
                radius: 5
                color: selected ? Theme.focusFill
                                : Theme.withAlpha(Theme.onSurface, row.isInfoChannel ? 0.2 : 0.1)
                Text {
                    x: 14 + block.labelShift
                    width: Math.max(0, block.width - 28 - block.labelShift)
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    clip: true
                    text: block.modelData.title.length > 0 ? block.modelData.title : "—"
                    textFormat: Text.PlainText
                    wrapMode: Text.NoWrap
                    font.pixelSize: 15
                    font.weight: Font.Medium
                    color: block.selected ? Theme.onFocus : Theme.onSurface
                }
                TapHandler { onTapped: row.ps.selectRow(row.index) }
            }
        }
    }
}
