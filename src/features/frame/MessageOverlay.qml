import QtQuick
import Nuvaro
import Nuvaro.L10n

// The outermost layer of the program: everything else (the desktop input layer and all it holds)
// is its content. While the message board holds a message, a card lies over the content, which
// then takes no focus and is hidden from assistive tools; closing the message gives the focus
// back to where it was.
MessageOverlayLayer {
    id: overlay
    objectName: "app.messageOverlay"
    default property alias content: holder.data
    property QtObject board: DeviceMessageBoard
    readonly property bool showing: overlay.board !== null && overlay.board.shown
    messageShown: overlay.showing
    contentRoot: holder
    onCloseRequested: overlay.board.close()
    onFocusEscaped: if (card.item) card.item.forceActiveFocus(Qt.OtherFocusReason)
    onShowingChanged: {
        if (overlay.showing) {
            if (card.item)
                card.item.forceActiveFocus(Qt.OtherFocusReason)
        } else {
            // Once the content takes the focus again.
            Qt.callLater(overlay.restoreFocus)
        }
    }

    Item {
        id: holder
        anchors.fill: parent
        enabled: !overlay.showing
        Accessible.ignored: overlay.showing
    }

    Loader {
        id: card
        anchors.fill: parent
        z: 1
        active: overlay.showing
        sourceComponent: MessageCard {
            body: overlay.board ? overlay.board.body : ""
            onCloseRequested: overlay.board.close()
        }
        onLoaded: item.forceActiveFocus(Qt.OtherFocusReason)
    }
}
