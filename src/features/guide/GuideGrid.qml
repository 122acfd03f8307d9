import QtQuick
import QtQuick.Templates as T
import Nuvaro
import Nuvaro.L10n

// The grid of the guide page: 168 pixels of channel names and the 720-pixel time axis, scrolled
// sideways as a whole (its scroll bar always shown) and downwards row by row.
Flickable {
    id: grid
    objectName: "guide.grid"
    required property GuidePageState guide
    readonly property ListView list: rowsView
    contentWidth: 888
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    interactive: contentWidth > width
    clip: true

    function toTop() {
        rowsView.positionViewAtBeginning()
    }

    // Up and Down from a block: the block nearest to its middle in the next row above or below
    // that has programmes; rows still loading hold the focus where it is. False when there is
    // no such row (the key then leaves the grid).
    function stepRow(row, middle, step) {
        for (var t = row + step, n = 0; t >= 0 && t < rowsView.count && n < 64; t += step, ++n) {
            rowsView.positionViewAtIndex(t, ListView.Contain)
            var target = rowsView.itemAtIndex(t)
            if (!target)
                return true
            if (target.status === GuideRowsModel.Pending)
                return true
            if (target.focusNearest(middle))
                return true
        }
        return false
    }

    // Horizontal wheel movement (a tilted wheel, a touchpad, or Shift with the wheel) scrolls
    // the grid sideways; vertical movement stays with the rows.
    WheelHandler {
        orientation: Qt.Horizontal
        acceptedModifiers: Qt.NoModifier
        property: "contentX"
        rotationScale: -1
        target: grid
    }
    WheelHandler {
        orientation: Qt.Vertical
        acceptedModifiers: Qt.ShiftModifier
        property: "contentX"
        rotationScale: -1
        target: grid
    }
    onContentXChanged: {
        var most = Math.max(0, contentWidth - width)
        if (contentX < 0)
            contentX = 0
        else if (contentX > most)
            contentX = most
    }

    T.ScrollBar.horizontal: GuideScrollBar {
        objectName: "guide.grid.scrollBar"
        orientation: Qt.Horizontal
    }

    Item {
        width: 888
        height: grid.height

        // Header line: the channel count over the names, six half-hour labels over the axis.
        Item {
            id: headerLine
            width: 888
            height: 42
            Text {
                objectName: "guide.count"
                x: 12
                width: 168 - 24
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.t.channelsCount(grid.guide.channelCount)
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Repeater {
                model: grid.guide.axisLabels
                Text {
                    required property int index
                    required property string modelData
                    objectName: "guide.axis." + index
                    x: 168 + index * 120
                    y: 12
                    text: modelData
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                }
            }
        }

        ListView {
            id: rowsView
            objectName: "guide.rows"
            y: 42
            width: 888
            height: parent.height - 42
            clip: true
            model: grid.guide.rows
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: 86 * 4
            reuseItems: false
            T.ScrollBar.vertical: GuideScrollBar {
                objectName: "guide.rows.scrollBar"
                orientation: Qt.Vertical
            }
            delegate: GuideRow {
                width: 888
                guide: grid.guide
                onStepRequested: function(row, middle, step, event) {
                    event.accepted = grid.stepRow(row, middle, step)
                }
                onBlockFocused: function(row, blockX, blockWidth) {
                    rowsView.positionViewAtIndex(row, ListView.Contain)
                    var left = 168 + blockX
                    // The names stay in view while the block leaves room for them.
                    if (left < grid.contentX + 169)
                        grid.contentX = Math.max(0, left - 169)
                    else if (left + blockWidth > grid.contentX + grid.width)
                        grid.contentX = Math.min(Math.max(0, grid.contentWidth - grid.width),
                                                 left + blockWidth - grid.width)
                }
            }
        }
    }
}
