import QtQuick
import Nuvaro
import Nuvaro.L10n

// The root of the application. Every screen (the home screen and every page or dialog pushed
// above it) sits in the same wrappers, outermost first: the message overlay, the desktop input
// layer, the theme backdrop, then the navigator.
Item {
    id: app
    required property AppState appState
    objectName: "app.root"
    LayoutMirroring.enabled: app.appState.rightToLeft
    LayoutMirroring.childrenInherit: true

    MessageOverlay {
        id: overlay
        anchors.fill: parent
        navigator: navigator
        DesktopInput {
            id: input
            objectName: "app.input"
            anchors.fill: parent
            systemWindow: DesktopWindow
            ThemeBackdrop {
                objectName: "app.backdrop"
                anchors.fill: parent
                palette: Theme.palette
                dark: Theme.dark
                mirrored: app.appState.rightToLeft
                Navigator {
                    id: navigator
                    objectName: "app.navigator"
                    anchors.fill: parent
                    home: app.appState.hasStore ? shellHome : storageErrorHome
                }
            }
        }
    }

    Component {
        id: shellHome
        ShellFrame { appState: app.appState }
    }
    Component {
        id: storageErrorHome
        StorageErrorPage {}
    }
}
