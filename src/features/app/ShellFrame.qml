import QtQuick
import Nuvaro

// The home screen with a library: the frame the library shell fills. It gets the application
// state, whose changeLocale, changeThemeMode and changePalette are the shell's three callbacks.
FocusScope {
    id: frame
    objectName: "shell.frame"
    required property AppState appState
    focus: true

    LibraryShell {
        anchors.fill: parent
        appState: frame.appState
        focus: true
    }
}
