import QtQuick
import Nuvaro
import Nuvaro.L10n

// What brings a folded menu back, over the page area: a 28 px strip along the start edge, where
// a drag that ends moving towards the page unfolds the menu (it only watches, the content below
// still gets its input); for pointer users on the live page a menu button, and on the films and
// series pages a back arrow, each dropping in once the slide is over. With keys only there is no
// button: Back brings the menu back.
Item {
    id: menuReturn
    required property ShellState shellState
    readonly property bool folded: menuReturn.shellState.menuHidden
    readonly property bool mirrored: menuReturn.LayoutMirroring.enabled
    readonly property int page: menuReturn.shellState.currentPage

    Item {
        objectName: "menu-edge-swipe"
        visible: menuReturn.folded
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 28
        DragHandler {
            id: swipe
            target: null
            yAxis.enabled: false
            property real lastVelocity: 0
            onCentroidChanged: if (active) lastVelocity = centroid.velocity.x
            onActiveChanged: {
                if (active) {
                    lastVelocity = 0
                } else if ((menuReturn.mirrored ? -lastVelocity : lastVelocity) > 0) {
                    menuReturn.shellState.showPrimaryMenu()
                }
            }
        }
    }

    // The live page, for a pointer user: the menu button.
    Loader {
        x: 16
        y: 8
        active: menuReturn.folded && menuReturn.page === ShellState.Live && menuReturn.shellState.pointerUsed
        sourceComponent: MenuDropIn {
            TonalIconButton {
                objectName: "live-show-menus"
                iconName: "menu"
                text: FrameTexts.openNavigationMenu(L10n.language)
                onClicked: menuReturn.shellState.showPrimaryMenu()
            }
        }
    }
    // The films and series pages: the back arrow at the start of the header row, centred on it
    // (the title column has folded away with the menu).
    Loader {
        x: 14
        y: (76 - 36) / 2
        active: menuReturn.folded && (menuReturn.page === ShellState.Movies || menuReturn.page === ShellState.Series)
        sourceComponent: MenuDropIn {
            TonalIconButton {
                objectName: "menu-back"
                iconName: menuReturn.mirrored ? "arrow_forward" : "arrow_back"
                text: FrameTexts.back(L10n.language)
                onClicked: menuReturn.shellState.showPrimaryMenu()
            }
        }
    }
}
