import QtQuick
import Nuvaro

// A Material icon by its ligature name ("search", "check_circle", "arrow_back").
Text {
    id: icon
    property string name
    property real size: 24
    text: name
    font.family: Theme.iconFont
    font.pixelSize: size
    color: Theme.onSurface
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
    Accessible.ignored: true
}
