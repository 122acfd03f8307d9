import QtQuick

// A box filled with one colour, or a gradient from its top-left to its bottom-right corner, whose
// corners each have their own radius (badges, caption strips, the placeholder of a picture).
ShaderEffect {
    property color color: "black"
    property color startColor: color
    property color endColor: startColor
    property real radius: 0
    property real topLeftRadius: radius
    property real topRightRadius: radius
    property real bottomRightRadius: radius
    property real bottomLeftRadius: radius

    readonly property size size: Qt.size(width, height)
    readonly property vector4d radii: Qt.vector4d(topLeftRadius, topRightRadius, bottomRightRadius, bottomLeftRadius)
    fragmentShader: "qrc:/shaders/rounded_fill.frag.qsb"
}
