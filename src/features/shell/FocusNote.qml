import QtQuick
import Nuvaro

// A focusable note card; while focused it shows a white border inside its edge, and on gaining
// the focus it scrolls itself into view so that its lower edge meets the lower edge of the
// visible area (over 200 ms).
FocusScope {
    id: note
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width + 48
    implicitHeight: holder.childrenRect.height + 48
    activeFocusOnTab: true
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.card
        border.width: note.activeFocus ? 2 : 0
        border.color: Theme.focusBorder
    }
    Item {
        id: holder
        x: 24
        y: 24
        width: note.width - 48
        height: childrenRect.height
    }

    function flickableAround() {
        for (var p = note.parent; p; p = p.parent)
            if (p.contentY !== undefined && p.contentHeight !== undefined)
                return p
        return null
    }
    NumberAnimation {
        id: scroll
        property: "contentY"
        duration: Motion.ms(200)
        easing.type: Easing.OutCubic
    }
    onActiveFocusChanged: {
        if (!activeFocus)
            return
        var flick = flickableAround()
        if (!flick)
            return
        var bottom = note.mapToItem(flick.contentItem, 0, note.height).y
        var max = Math.max(0, flick.contentHeight - flick.height)
        var target = Math.min(max, Math.max(0, bottom - flick.height))
        scroll.stop()
        scroll.target = flick
        scroll.to = target
        scroll.start()
    }
}
