import QtQuick
import Nuvaro
import Nuvaro.L10n

// One element of a settings category's rows, drawn by its kind: a row, a switch row, an
// information box, a gap, the palette picker, the legal links or the web-account card. Playlist
// rows carry a refresh button (not for local files) and a remove button.
Item {
    id: cell
    required property string rowId
    required property int kind
    required property string title
    required property string value
    required property string hint
    required property string icon
    required property bool actionable
    required property bool chevron
    required property bool checked
    required property int gap
    required property string sourceId
    required property bool refreshable
    required property SettingsController controller
    width: parent ? parent.width : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    height: implicitHeight

    Loader {
        id: loader
        width: parent.width
        sourceComponent: cell.kind === SettingsRowModel.Switch ? switchRow
                       : cell.kind === SettingsRowModel.Info ? infoBox
                       : cell.kind === SettingsRowModel.Gap ? gapBox
                       : cell.kind === SettingsRowModel.Palette ? palettePicker
                       : cell.kind === SettingsRowModel.Legal ? legalLinks
                       : cell.kind === SettingsRowModel.CloudCard ? cloudCard
                       : cell.sourceId.length > 0 ? playlistRow : plainRow
    }

    Component {
        id: plainRow
        SettingsRow {
            tile.objectName: "settings.row." + cell.rowId
            title: cell.title
            value: cell.value
            hint: cell.hint
            iconName: cell.icon
            actionable: cell.actionable
            chevron: cell.chevron
            onTapped: cell.controller.activate(cell.rowId)
        }
    }
    Component {
        id: switchRow
        SettingsSwitchRow {
            tile.objectName: "settings.row." + cell.rowId
            title: cell.title
            hint: cell.hint
            iconName: cell.icon
            checked: cell.checked
            onChanged: cell.controller.activate(cell.rowId)
        }
    }
    Component {
        id: playlistRow
        SettingsRow {
            id: sourceRow
            tile.objectName: "settings.row." + cell.rowId
            title: cell.title
            hint: cell.hint
            iconName: cell.icon
            actionable: true
            chevron: false
            readonly property bool busy: cell.controller.refreshingSources.indexOf(cell.sourceId) >= 0
            trailing: Component {
                Row {
                    property bool focused: false
                    spacing: 4
                    IconButton {
                        objectName: "settings.refresh." + cell.sourceId
                        visible: cell.refreshable
                        icon.name: "refresh"
                        text: L10n.t.refresh
                        iconColor: parent.focused ? Theme.onFocus : Theme.onSurfaceVariant
                        opacity: sourceRow.busy ? 0.5 : 1
                        onClicked: cell.controller.requestRefresh(cell.sourceId)
                    }
                    IconButton {
                        objectName: "settings.remove." + cell.sourceId
                        icon.name: "delete_outline"
                        text: L10n.t.delete
                        iconColor: parent.focused ? Theme.onFocus : Theme.onSurfaceVariant
                        onClicked: cell.controller.requestRemove(cell.sourceId)
                    }
                }
            }
        }
    }
    Component {
        id: infoBox
        SettingsInfo {
            objectName: "settings.info." + cell.rowId
            iconName: cell.icon
            title: cell.title
            body: cell.hint
        }
    }
    Component {
        id: gapBox
        Item { implicitHeight: cell.gap }
    }
    Component {
        id: palettePicker
        PalettePicker {
            objectName: "settings.palettePicker"
            current: cell.controller.palette
            onPicked: function(palette) { cell.controller.pickPalette(palette) }
        }
    }
    Component {
        id: legalLinks
        LegalLinks {}
    }
    Component {
        id: cloudCard
        CloudCard {
            controller: cell.controller.shellState ? cell.controller.shellState.cloud : null
            deviceName: cell.controller.shellState ? cell.controller.shellState.deviceLabel : "Nuvaro"
        }
    }
}
