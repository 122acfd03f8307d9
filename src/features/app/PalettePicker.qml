import QtQuick
import Nuvaro

// The palette choice: all 13 palettes as tiles in a wrapping row, 3 a line from 372 px of width
// (2 below), each tile its backdrop at 16:9 over the palette's label. Pressing a tile calls
// picked(index), also for the current one; the owner saves the choice and sets `current`.
Item {
    id: picker
    property int current: 0
    signal picked(int palette)
    readonly property int spacing: 12
    readonly property int columns: width >= 372 ? 3 : 2
    readonly property int tileWidth: Math.max(120, Math.min(260, Math.floor((width - (columns - 1) * spacing) / columns)))
    implicitHeight: flow.implicitHeight

    Flow {
        id: flow
        width: picker.width
        spacing: picker.spacing
        Repeater {
            model: Palettes.count
            delegate: OutlinedButton {
                id: tile
                required property int index
                readonly property bool isCurrent: index === picker.current
                objectName: "palette." + Palettes.name(index)
                width: picker.tileWidth
                leftPadding: 10
                topPadding: 12
                rightPadding: 10
                bottomPadding: 4
                radius: 18
                borderColor: isCurrent ? Theme.primary : (activeFocus ? Theme.focusBorder : Theme.line)
                borderWidth: isCurrent || activeFocus ? 3 : 1
                Accessible.name: Palettes.label(index)
                Accessible.selected: isCurrent
                onClicked: picker.picked(index)
                contentItem: Column {
                    spacing: 0
                    Item {
                        width: parent.width
                        height: Math.round(width * 9 / 16)
                        clip: true
                        Image {
                            anchors.fill: parent
                            source: Palettes.assetUrl(tile.index)
                            sourceSize.width: 360
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            Accessible.ignored: true
                        }
                        Rectangle {
                            anchors.fill: parent
                            gradient: Gradient {
                                GradientStop { position: 0.0; color: "transparent" }
                                GradientStop { position: 1.0; color: "#55000000" }
                            }
                        }
                    }
                    Item {
                        width: parent.width
                        height: labelRow.height + 20
                        Row {
                            id: labelRow
                            anchors.centerIn: parent
                            spacing: 6
                            width: Math.min(implicitWidth, parent.width - 12)
                            Icon {
                                visible: tile.isCurrent
                                name: "check_circle"
                                size: 18
                                color: tile.activeFocus ? "white" : Theme.primary
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                text: Palettes.label(tile.index)
                                color: tile.activeFocus ? "white" : Theme.onSurface
                                font.pixelSize: 14
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                width: Math.min(implicitWidth, labelRow.parent.width - 12 - (tile.isCurrent ? 24 : 0))
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }
        }
    }
}
