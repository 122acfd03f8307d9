import QtQuick
import Nuvaro

// Shows a page of adult content only while the parental lock is open; otherwise a plain page
// with a lock in its centre. The page is made from `child` (with `childProperties`) each time the
// lock opens and destroyed when it closes, so that nothing of it runs behind the lock page.
FocusScope {
    id: guard
    objectName: "parental.guard"
    property ParentalControl control
    property Component child
    property var childProperties: ({})
    readonly property bool open: guard.control !== null && guard.control.lockOpen
    property Item content: null

    function sync() {
        if (guard.open && !guard.content && guard.child) {
            const made = guard.child.createObject(holder, guard.childProperties)
            if (made) {
                made.anchors.fill = holder
                made.focus = true
                guard.content = made
            }
        } else if (!guard.open && guard.content) {
            const old = guard.content
            guard.content = null
            old.visible = false
            old.destroy()
        }
    }
    onOpenChanged: sync()
    onChildChanged: sync()
    Component.onCompleted: sync()
    Component.onDestruction: if (guard.content) guard.content.destroy()

    FocusScope {
        id: holder
        anchors.fill: parent
        focus: guard.open
    }
    FocusScope {
        objectName: "parental.lockPage"
        anchors.fill: parent
        visible: !guard.open
        focus: !guard.open
        Icon {
            anchors.centerIn: parent
            name: "lock"
            size: 48
            color: Theme.onSurfaceVariant
        }
    }
}
