import QtQuick
import Nuvaro

// The settings page of the shell: the category layout over the settings controller. Its first
// category entry is the shell's way into the page; Left on a category brings the menu back.
FocusScope {
    id: page
    objectName: "settings.page"
    required property ShellState shellState
    readonly property SettingsController controller: ctrl

    SettingsController {
        id: ctrl
        shellState: page.shellState
        view: page
    }

    SettingsScaffold {
        id: scaffold
        anchors.fill: parent
        focus: true
        categories: ctrl.categories
        onExitLeft: page.shellState.showPrimaryMenu()
        onEntryChanged: page.shellState.settingsEntry = scaffold.entry
        Component.onCompleted: page.shellState.settingsEntry = scaffold.entry
        rowDelegate: Component {
            SettingsRowDelegate { controller: ctrl }
        }
    }
}
