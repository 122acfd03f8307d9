import QtQuick
import QtQuick.Templates as T
import Nuvaro

// The pill that offers a skip (recap, intro, next episode, 60 s ahead). It has no key handling of
// its own: the controls move the focus to it, and OK or Enter presses it. On a TV, while the
// controls are hidden, a small "OK" chip says that the OK key takes the offer.
T.Button {
    id: button
    objectName: "player.skip"

    property string label
    property string kind: "intro"  // "recap", "intro", "next" or "forward"
    property bool okHint: false
    // The widest the button may grow; the label gives way first when it would be wider.
    property real maximumWidth: Window.width > 0 ? Window.width - 48 : 10000

    implicitHeight: 60
    implicitWidth: content.implicitWidth
    padding: 0
    focusPolicy: Qt.TabFocus
    text: label
    Accessible.name: label
    Keys.onEnterPressed: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Select) {
            button.clicked()
            event.accepted = true
        }
    }

    scale: activeFocus ? 1.06 : 1.0
    Behavior on scale { NumberAnimation { duration: Motion.ms(120) } }

    background: Item {
        // The glass: a dark body with a sheen along its upper edge, a green inner rim and an
        // outer rim that turns into a 3-pixel white line while focused.
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#E0203A36" }
                GradientStop { position: 1.0; color: "#F00A1614" }
            }
        }
        Rectangle {
            x: height / 2
            y: 3
            width: parent.width - height
            height: parent.height * 0.35
            radius: height / 2
            color: "#1AFFFFFF"
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 3
            radius: height / 2
            color: "transparent"
            border.width: 1
            border.color: "#6658C79A"
        }
        Rectangle {
            objectName: "player.skip.rim"
            anchors.fill: parent
            radius: height / 2
            color: "transparent"
            border.width: button.activeFocus ? 3 : 1
            border.color: button.activeFocus ? "white" : "#80A0A8A6"
        }
        Rectangle { x: parent.height * 0.35; y: 6; width: 6; height: 6; radius: 3; color: "#40FFFFFF" }
        Rectangle { x: parent.width - parent.height * 0.45; y: parent.height - 12; width: 5; height: 5; radius: 2.5; color: "#30FFFFFF" }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: "white"
            opacity: button.pressed ? 0.12 : 0
        }
    }

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: 60
        Row {
            id: content
            height: 60
            leftPadding: 9
            rightPadding: button.okHint ? 13 : 28
            spacing: 0
            readonly property real fixedWidth: leftPadding + rightPadding + disc.width + 14
                                               + (button.okHint ? 16 + 1.5 + 10 + chip.width : 0)

            Canvas {
                id: disc
                objectName: "player.skip.icon"
                width: 44
                height: 44
                anchors.verticalCenter: parent.verticalCenter
                property string kind: button.kind
                onKindChanged: requestPaint()
                function triangle(ctx, a, i, t) {
                    ctx.moveTo(a, i)
                    ctx.lineTo(t, 22)
                    ctx.lineTo(a, 44 - i)
                    ctx.closePath()
                }
                function bar(ctx, a, i, b) { ctx.rect(a, i, b, 44 - 2 * i) }
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.beginPath()
                    ctx.arc(22, 22, 21, 0, Math.PI * 2)
                    ctx.fillStyle = "#101C1A"
                    ctx.fill()
                    const ring = ctx.createLinearGradient(0, 0, 44, 44)
                    ring.addColorStop(0, "#A9F5CD")
                    ring.addColorStop(1, "#2E6E58")
                    ctx.strokeStyle = ring
                    ctx.lineWidth = 1
                    ctx.stroke()
                    ctx.beginPath()
                    if (kind === "next") {
                        triangle(ctx, 13, 12.5, 27.5)
                        bar(ctx, 29, 12.5, 3.5)
                    } else if (kind === "forward") {
                        triangle(ctx, 10.5, 12.5, 22.5)
                        triangle(ctx, 23.5, 12.5, 35.5)
                    } else {
                        triangle(ctx, 9, 13.5, 19)
                        triangle(ctx, 20, 13.5, 30)
                        bar(ctx, 31.5, 13.5, 3)
                    }
                    const fill = ctx.createLinearGradient(0, 12, 0, 32)
                    fill.addColorStop(0, "#DFFBEA")
                    fill.addColorStop(1, "#8FE3B8")
                    ctx.fillStyle = fill
                    ctx.fill()
                    ctx.lineJoin = "round"
                    ctx.lineWidth = 0.8
                    ctx.strokeStyle = "#4FA883"
                    ctx.stroke()
                }
            }
            Item { width: 14; height: 1 }
            Text {
                id: labelText
                objectName: "player.skip.label"
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                color: "white"
                font.pixelSize: 22
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
                // The label gives way first when the window is narrow.
                width: Math.min(implicitWidth, Math.max(0, button.maximumWidth - content.fixedWidth))
            }
            Item { width: 16; height: 1; visible: button.okHint }
            Rectangle {
                visible: button.okHint
                anchors.verticalCenter: parent.verticalCenter
                width: 1.5
                height: 30
                color: "#59DCEBE8"
            }
            Item { width: 10; height: 1; visible: button.okHint }
            Rectangle {
                id: chip
                objectName: "player.skip.ok"
                visible: button.okHint
                anchors.verticalCenter: parent.verticalCenter
                height: 28
                width: Math.max(52, okText.implicitWidth + 24)
                radius: 11
                color: "#33789696"
                border.width: 1
                border.color: "#66D2E1DE"
                Text {
                    id: okText
                    anchors.centerIn: parent
                    text: "OK"
                    color: "#FFA9F5CD"
                    font.pixelSize: 17
                    font.bold: true
                }
            }
        }
    }
}
