import QtQuick
import Nuvaro

// Shows its control about half a second after it is made, when the menu's slide is over: until
// then the control is transparent, lifted by 2.5 times its height and takes no pointer input;
// then it fades in (260 ms) and drops into place (380 ms).
Item {
    id: dropIn
    default property alias control: slot.data
    property bool shown: false
    implicitWidth: slot.childrenRect.width
    implicitHeight: slot.childrenRect.height

    Timer {
        interval: 480
        running: true
        onTriggered: dropIn.shown = true
    }
    Item {
        id: slot
        width: parent.width
        height: parent.height
        enabled: dropIn.shown
        opacity: dropIn.shown ? 1 : 0
        y: dropIn.shown ? 0 : -2.5 * dropIn.height
        Behavior on opacity { NumberAnimation { duration: Motion.ms(260) } }
        Behavior on y { NumberAnimation { duration: Motion.ms(380); easing.type: Easing.OutCubic } }
    }
}
