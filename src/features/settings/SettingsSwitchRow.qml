import QtQuick
import Nuvaro

// A settings row with an on/off switch at its end. The switch only shows the state: it takes no
// focus and no pointer input, so the whole row is one control; activating it reports the
// opposite state once.
SettingsRow {
    id: switchRow
    property bool checked: false
    signal changed(bool value)
    actionable: true
    chevron: false
    onTapped: switchRow.changed(!switchRow.checked)
    trailing: Component {
        Item {
            id: indicator
            objectName: "settingsSwitch"
            property bool focused: false
            readonly property bool on: switchRow.checked
            implicitWidth: 52
            implicitHeight: 32
            Accessible.ignored: true
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: indicator.on ? (indicator.focused && switchRow.tv ? "#1D4ED8" : Theme.primary)
                                    : Theme.surfaceContainerHighest
                border.width: indicator.on ? 0 : 2
                border.color: Theme.outline
                Rectangle {
                    readonly property real d: indicator.on ? 24 : 16
                    width: d
                    height: d
                    radius: d / 2
                    y: (parent.height - d) / 2
                    x: (indicator.on !== switchRow.mirrored) ? parent.width - d - (parent.height - d) / 2
                                                             : (parent.height - d) / 2
                    color: indicator.on ? Theme.onPrimary : Theme.outline
                    Behavior on x { NumberAnimation { duration: Motion.ms(120) } }
                }
            }
        }
    }
}
