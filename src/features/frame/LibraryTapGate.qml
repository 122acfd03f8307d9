import QtQuick

// While active, a layer over its content takes every pointer event: a tap, or the start of a
// drag, runs activated() once instead of acting on what lies below. Inactive, the content works
// as usual.
Item {
    id: gate
    property bool active: false
    default property alias content: holder.data
    signal activated()

    Item {
        id: holder
        anchors.fill: parent
    }
    MouseArea {
        objectName: "library-gate"
        anchors.fill: parent
        visible: gate.active
        enabled: gate.active
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        property point start
        property bool dragged: false
        onPressed: function(mouse) {
            start = Qt.point(mouse.x, mouse.y)
            dragged = false
        }
        onPositionChanged: function(mouse) {
            if (!dragged && (Math.abs(mouse.x - start.x) > 8 || Math.abs(mouse.y - start.y) > 8)) {
                dragged = true
                gate.activated()
            }
        }
        onClicked: if (!dragged) gate.activated()
        onWheel: function(wheel) { wheel.accepted = true }
    }
}
