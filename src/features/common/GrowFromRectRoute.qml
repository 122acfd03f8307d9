import QtQuick
import Nuvaro

// A page route that grows out of a rectangle of the window (the tile it was opened from) over a
// darkening background in 380 ms, and shrinks back into it in 300 ms when closed with
// closeAnimated(). With animations switched off the page is shown at once.
Route {
    id: route
    kind: Route.Page
    // The source rectangle in the window's coordinates.
    property rect from: Qt.rect(0, 0, width, height)
    property Component page
    property var pageProperties: ({})
    readonly property Item pageItem: pageLoader.item
    // Linear progress 0 → 1; the drawing uses its eased value.
    property real progress: Motion.enabled ? 0 : 1
    readonly property real eased: CommonUi.easeInOutCubic(route.progress)
    readonly property rect drawn: CommonUi.growRect(route.from, route.width, route.height, route.eased)

    Rectangle {
        objectName: "growRoute.background"
        anchors.fill: parent
        color: "black"
        opacity: route.eased
    }
    Item {
        id: frame
        objectName: "growRoute.frame"
        x: route.drawn.x
        y: route.drawn.y
        width: route.width
        height: route.height
        transformOrigin: Item.TopLeft
        scale: 1
        transform: Scale {
            xScale: route.width > 0 ? route.drawn.width / route.width : 1
            yScale: route.height > 0 ? route.drawn.height / route.height : 1
        }
        // Corners rounded while small (radius in page coordinates), square at full size.
        Rectangle {
            id: clipper
            anchors.fill: parent
            radius: 14 * (1 - route.eased)
            color: "transparent"
            clip: true
            Loader {
                id: pageLoader
                anchors.fill: parent
                focus: true
                sourceComponent: route.page
                onLoaded: {
                    for (var key in route.pageProperties)
                        item[key] = route.pageProperties[key]
                }
            }
        }
    }

    NumberAnimation {
        id: opening
        target: route; property: "progress"; to: 1; duration: 380
    }
    NumberAnimation {
        id: closing
        property var result
        target: route; property: "progress"; to: 0
        duration: 300 * route.progress
        onFinished: route.close(closing.result)
    }
    // Reverses from wherever the transition stands, then closes the route.
    function closeAnimated(result) {
        opening.stop()
        if (!Motion.enabled) {
            route.close(result)
            return
        }
        closing.result = result
        closing.start()
    }
    Component.onCompleted: if (Motion.enabled) opening.start()
}
