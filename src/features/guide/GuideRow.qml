import QtQuick
import QtQuick.Templates as T
import Nuvaro
import Nuvaro.L10n

// One channel of the guide grid, 86 pixels high: a spinner while its page loads, the guide
// error when the page failed, else the name cell and the programmes on the axis.
Item {
    id: row
    required property int index
    required property int status
    required property string name
    required property var blocks
    required property bool hasProgrammes
    required property GuidePageState guide
    signal blockFocused(int row, real blockX, real blockWidth)
    signal stepRequested(int row, real middle, int step, var event)

    function focusSibling(at, step) {
        var b = blockRepeater.itemAt(at + step)
        if (b)
            b.forceActiveFocus(Qt.TabFocusReason)
    }

    // Focuses the block whose middle lies nearest to `middle` (axis pixels); false when the row
    // has no block.
    function focusNearest(middle) {
        var best = null
        var bestDistance = 0
        for (var i = 0; i < blockRepeater.count; ++i) {
            var b = blockRepeater.itemAt(i)
            if (!b)
                continue
            var d = Math.abs(b.x + b.width / 2 - middle)
            if (!best || d < bestDistance) {
                best = b
                bestDistance = d
            }
        }
        if (best)
            best.forceActiveFocus(Qt.TabFocusReason)
        return best !== null
    }
    objectName: "guide.row." + index
    height: 86

    ProgressRing {
        objectName: "guide.row.pending"
        visible: row.status === GuideRowsModel.Pending
        width: 18
        height: 18
        anchors.centerIn: parent
    }
    Text {
        objectName: "guide.row.failed"
        visible: row.status === GuideRowsModel.Failed
        anchors.centerIn: parent
        width: parent.width - 24
        horizontalAlignment: Text.AlignHCenter
        text: L10n.t.guideError
        color: Theme.error
        font.pixelSize: 13
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    Item {
        anchors.fill: parent
        visible: row.status === GuideRowsModel.Ready

        // The name cell with its rules on the right and at the bottom.
        Item {
            width: 168
            height: parent.height
            Text {
                objectName: "guide.row.name"
                x: 12
                width: parent.width - 24
                anchors.verticalCenter: parent.verticalCenter
                text: row.name
                color: Theme.onSurface
                font.pixelSize: 14
                font.weight: Font.Medium
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.outlineVariant }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outlineVariant }
        }

        // The axis part.
        Item {
            id: axis
            x: 168
            width: 720
            height: parent.height
            clip: true
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outlineVariant }
            Text {
                objectName: "guide.row.noProgramme"
                visible: !row.hasProgrammes
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.t.noProgramme
                color: Theme.onSurfaceVariant
                font.pixelSize: 13
                textFormat: Text.PlainText
            }
            Repeater {
                id: blockRepeater
                model: row.status === GuideRowsModel.Ready ? row.blocks : []
                GuideBlock {
                    required property var modelData
                    required property int index
                    objectName: "guide.block." + row.index + "." + modelData.index
                    x: modelData.x
                    y: 5
                    width: modelData.width
                    height: row.height - 10
                    title: modelData.title
                    times: modelData.times
                    onClicked: row.guide.openDetails(row.index, modelData.index)
                    onActiveFocusChanged: if (activeFocus) row.blockFocused(row.index, modelData.x, modelData.width)
                    Keys.onUpPressed: function(event) { row.stepRequested(row.index, x + width / 2, -1, event) }
                    // Sideways the focus stays in the row; at its ends it stays where it is.
                    Keys.onLeftPressed: row.focusSibling(index, -1)
                    Keys.onRightPressed: row.focusSibling(index, 1)
                    Keys.onDownPressed: function(event) { row.stepRequested(row.index, x + width / 2, 1, event) }
                }
            }
        }
    }
}
