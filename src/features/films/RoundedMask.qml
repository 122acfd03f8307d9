import QtQuick
import Nuvaro

// Draws a texture provider (an Image, or the layer of an item through layer.effect) with rounded
// corners, and optionally faded out towards the bottom. Every rounded picture of the films and
// series pages and the top-ten hero's fade go through this one shader, which costs one textured
// quad and no extra render pass (unless it stands as a layer's effect).
//
// For an Image drawn cropped to cover, give `sourceSize` (the decoded picture's size) and
// `alignY` (0 top, 0.5 centre); the mask then shows the part of the picture that covers it.
ShaderEffect {
    id: mask
    property var source
    property real radius: 0
    // Corners: top left, top right, bottom right, bottom left.
    property real topLeftRadius: radius
    property real topRightRadius: radius
    property real bottomRightRadius: radius
    property real bottomLeftRadius: radius
    property bool fadeOut: false
    property size sourceSize: Qt.size(0, 0)
    property real alignY: 0.5

    readonly property size size: Qt.size(width, height)
    readonly property vector4d radii: Qt.vector4d(topLeftRadius, topRightRadius, bottomRightRadius, bottomLeftRadius)
    readonly property rect crop: MediaLayout.coverCrop(sourceSize.width, sourceSize.height, width, height, alignY)
    readonly property real fade: fadeOut ? 1 : 0
    fragmentShader: "qrc:/shaders/rounded_mask.frag.qsb"
}
