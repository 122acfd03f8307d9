import QtQuick
import Nuvaro
import Nuvaro.L10n

// The home screen with a library: the frame the library shell fills. It gets the application
// state, whose changeLocale, changeThemeMode and changePalette are the shell's three callbacks.
// The route of the shell never lets itself be popped: each pop request (Escape in the shell, the
// platform Back) is a Back step of the exit guard, which asks the shell's Back chain first.
FocusScope {
    id: frame
    objectName: "shell.frame"
    required property AppState appState
    readonly property BackExitGuard exitGuard: guard
    focus: true

    LibraryShell {
        id: shell
        anchors.fill: parent
        appState: frame.appState
        focus: true
    }

    BackExitGuard {
        id: guard
        message: L10n.t.pressBackAgain
        guard: true
        // A desktop never closes the program through Back.
        exitOnSecondBack: false
        handler: function() { return shell.shellState.backChain() }
        onShowMessage: function(text) { shell.shellState.message(text) }
        onExitRequested: Qt.quit()
    }

    function attachGuard() {
        var route = frame.parent
        while (route && route.kind === undefined)
            route = route.parent
        if (route)
            route.willPop = function() { return guard.popRequested() }
    }
    Component.onCompleted: attachGuard()
    onParentChanged: attachGuard()
}
