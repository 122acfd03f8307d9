import QtQuick
import Nuvaro

// Holds an item made elsewhere as the page of a grow-from-rectangle route.
FocusScope {
    id: host
    property Item hosted: null
    focus: true
    onHostedChanged: {
        if (!host.hosted)
            return
        host.hosted.parent = host
        host.hosted.anchors.fill = host
        host.hosted.focus = true
    }
}
