import QtQuick

// The product's square mark, `size` logical pixels on each side. The picture carries its own
// rounded corners (radius 8 at 48 pixels) and is decoded at three times the size.
Item {
    id: mark
    property real size: 48
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Accessible.ignored: true

    Image {
        objectName: "broviaMark.picture"
        anchors.fill: parent
        source: "qrc:/assets/brand/brovia-mark.png"
        sourceSize.width: Math.ceil(3 * mark.size)
        sourceSize.height: Math.ceil(3 * mark.size)
        fillMode: Image.PreserveAspectFit
        smooth: true
        Accessible.ignored: true
    }
}
