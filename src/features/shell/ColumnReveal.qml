import QtQuick
import Nuvaro

// A column that folds away sideways: its width factor moves towards 1 while shown and towards 0
// while not, over 480 ms (at once with animations switched off). The child keeps its full width
// and stays aligned to the right edge of the shrinking box; while folded it takes no focus.
Item {
    id: reveal
    property bool shown: true
    // The child's full width.
    property real fullWidth: 300
    default property alias content: holder.data
    property real factor: reveal.shown ? 1 : 0
    // The first build starts at the target; later changes animate.
    property bool animate: false
    Behavior on factor {
        enabled: reveal.animate
        NumberAnimation { duration: Motion.ms(480); easing.type: Easing.InOutCubic }
    }
    Component.onCompleted: reveal.animate = true
    width: reveal.fullWidth * reveal.factor
    clip: true

    Item {
        id: holder
        anchors.right: parent.right
        width: reveal.fullWidth
        height: parent.height
        enabled: reveal.shown
    }
}
