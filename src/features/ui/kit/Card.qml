import QtQuick
import QtQuick.Templates as T
import Nuvaro

// A translucent card with a hairline border. With `focusable` it takes the focus itself (a tile
// that is selected as a whole) and emits activated() on Enter, Return or Space.
T.Pane {
    id: control
    property bool focusable: false
    signal activated()
    padding: 16
    activeFocusOnTab: control.focusable
    focusPolicy: control.focusable ? Qt.TabFocus : Qt.NoFocus
    Keys.onEnterPressed: (event) => { if (control.focusable) control.activated(); else event.accepted = false }
    Keys.onReturnPressed: (event) => { if (control.focusable) control.activated(); else event.accepted = false }
    Keys.onSpacePressed: (event) => { if (control.focusable) control.activated(); else event.accepted = false }
    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.card
        border.width: control.activeFocus ? 3 : 1
        border.color: control.activeFocus ? Theme.focusBorder : Theme.line
    }
}
