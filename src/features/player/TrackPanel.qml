import QtQuick
import QtQuick.Templates as T
import Nuvaro

// The track panel: slides in from the right edge over the player, lists one row per choice
// with the selected one checked, and closes with the index of the chosen row (nothing when it
// is dismissed). The make-default row flips the switch it is given; the caller reads it after
// the panel has closed.
Route {
    id: panel
    objectName: "player.trackPanel"
    kind: Route.Dialog

    property var rows: []
    property int selectedIndex: -1
    property string hint
    property string title
    property var makeDefault: null
    property string makeDefaultLabel
    readonly property bool hasMakeDefault: makeDefault !== null && makeDefault !== undefined
                                           && makeDefaultLabel.length > 0
    readonly property int focusIndex: selectedIndex >= 0 ? selectedIndex : 0
    readonly property real panelWidth: Math.max(320, Math.min(520, width * 0.4))
    readonly property int slideMs: Motion.ms(220)

    property bool leaving: false
    property var leavingResult: undefined

    // Leaves the way it came, then closes with the result.
    function leave(result) {
        if (leaving)
            return
        leaving = true
        leavingResult = result
        if (slideMs === 0) {
            panel.close(result)
            return
        }
        slideOut.start()
    }
    function choose(index) { leave(index) }

    // A tap outside the panel or Escape: slide out first when animations run.
    willPop: function() {
        if (panel.leaving || panel.slideMs === 0)
            return true
        panel.leave(undefined)
        return false
    }

    Item {
        id: card
        objectName: "player.trackPanel.card"
        width: panel.panelWidth
        height: Math.min(panel.height - 32, content.implicitHeight)
        anchors.verticalCenter: parent.verticalCenter
        x: panel.width - 16 - width + offset
        property real offset: panel.slideMs > 0 ? width + 16 : 0
        clip: true

        Component.onCompleted: {
            if (panel.slideMs > 0)
                slideIn.start()
        }
        NumberAnimation {
            id: slideIn
            target: card
            property: "offset"
            from: card.width + 16
            to: 0
            duration: panel.slideMs
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            id: slideOut
            target: card
            property: "offset"
            to: card.width + 16
            duration: panel.slideMs
            easing.type: Easing.InCubic
            onStopped: panel.close(panel.leavingResult)
        }

        // Pointer presses on the card stay on it (the barrier below closes the panel).
        MouseArea { anchors.fill: parent }

        Rectangle {
            anchors.fill: parent
            radius: 28
            color: "#1E2026"
        }

        FocusTraversalGroup {
            id: content
            anchors.fill: parent
            focus: true
            implicitHeight: 24 + header.implicitHeight + 14 + 1 + 12 + rowArea.contentHeight
                            + (panel.hasMakeDefault ? 1 + 10 + makeDefaultRow.implicitHeight : 0) + 12

            Column {
                id: header
                x: 20 + 6
                y: 24
                width: parent.width - 40 - 12
                spacing: 6
                Text {
                    objectName: "player.trackPanel.title"
                    width: parent.width
                    text: panel.title
                    color: "white"
                    font.pixelSize: 24
                    font.weight: 700
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "player.trackPanel.hint"
                    width: parent.width
                    text: panel.hint
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
            Rectangle {
                id: topDivider
                x: 20
                y: header.y + header.height + 14
                width: parent.width - 40
                height: 1
                color: Qt.rgba(1, 1, 1, 0.24)
            }

            Flickable {
                id: rowArea
                objectName: "player.trackPanel.rows"
                x: 20
                y: topDivider.y + 1 + 12
                width: parent.width - 40
                height: Math.max(0, parent.height - y - 12
                                 - (panel.hasMakeDefault ? 1 + 10 + makeDefaultRow.implicitHeight : 0))
                contentWidth: width
                contentHeight: rowColumn.implicitHeight + 12
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.VerticalFlick

                // Centres a row in the area, without animation.
                function centre(row) {
                    const target = row.y + row.height / 2 - height / 2
                    contentY = Math.max(0, Math.min(contentHeight - height, target))
                }

                Column {
                    id: rowColumn
                    width: rowArea.width
                    spacing: 8
                    Repeater {
                        id: rowRepeater
                        model: panel.rows
                        delegate: T.AbstractButton {
                            id: row
                            required property var modelData
                            required property int index
                            readonly property bool selected: index === panel.selectedIndex
                            readonly property string sublabel: modelData.sublabel !== undefined ? modelData.sublabel : ""
                            objectName: "player.trackPanel.row" + index
                            width: rowColumn.width
                            focus: index === panel.focusIndex
                            focusPolicy: Qt.TabFocus
                            hoverEnabled: true
                            leftPadding: 20
                            rightPadding: 20
                            topPadding: 15
                            bottomPadding: 15
                            implicitHeight: implicitContentHeight + topPadding + bottomPadding
                            text: modelData.label
                            Accessible.role: Accessible.ListItem
                            Accessible.name: modelData.label
                            Accessible.selected: selected
                            Keys.onReturnPressed: panel.choose(index)
                            Keys.onEnterPressed: panel.choose(index)
                            Keys.onPressed: (event) => {
                                if (event.key === Qt.Key_Select) {
                                    event.accepted = true
                                    panel.choose(index)
                                }
                            }
                            onClicked: panel.choose(index)

                            readonly property color ink: activeFocus ? "black" : "white"
                            contentItem: Item {
                                implicitHeight: Math.max(lines.implicitHeight, row.selected ? 26 : 0)
                                Column {
                                    id: lines
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - (row.selected ? 26 + 12 : 0)
                                    Text {
                                        objectName: row.objectName + ".label"
                                        width: parent.width
                                        text: row.modelData.label
                                        color: row.ink
                                        font.pixelSize: 16
                                        font.weight: 500
                                        maximumLineCount: 2
                                        wrapMode: Text.Wrap
                                        elide: Text.ElideRight
                                        textFormat: Text.PlainText
                                    }
                                    Text {
                                        objectName: row.objectName + ".sublabel"
                                        visible: row.sublabel.length > 0
                                        width: parent.width
                                        text: row.sublabel
                                        color: row.activeFocus ? Qt.rgba(0, 0, 0, 0.54) : Qt.rgba(1, 1, 1, 0.6)
                                        font.pixelSize: 12
                                        maximumLineCount: 1
                                        elide: Text.ElideRight
                                        textFormat: Text.PlainText
                                    }
                                }
                                Icon {
                                    objectName: row.objectName + ".check"
                                    visible: row.selected
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "check"
                                    size: 26
                                    color: row.ink
                                }
                            }
                            background: Rectangle {
                                radius: 18
                                color: row.activeFocus ? "white" : "#2B2E36"
                                Behavior on color { ColorAnimation { duration: Motion.ms(200) } }
                            }
                        }
                    }
                }
            }

            Rectangle {
                id: bottomDivider
                visible: panel.hasMakeDefault
                x: 20
                y: rowArea.y + rowArea.height
                width: parent.width - 40
                height: 1
                color: Qt.rgba(1, 1, 1, 0.24)
            }
            T.AbstractButton {
                id: makeDefaultRow
                objectName: "make-default"
                visible: panel.hasMakeDefault
                x: 20
                y: bottomDivider.y + 1 + 10
                width: parent.width - 40
                leftPadding: 14
                rightPadding: 14
                topPadding: 6
                bottomPadding: 6
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                focusPolicy: Qt.TabFocus
                readonly property bool on: panel.makeDefault ? panel.makeDefault.value : false
                text: panel.makeDefaultLabel
                Accessible.role: Accessible.CheckBox
                Accessible.checked: on
                function flip() {
                    if (panel.makeDefault)
                        panel.makeDefault.value = !panel.makeDefault.value
                }
                Keys.onReturnPressed: flip()
                Keys.onEnterPressed: flip()
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Select) {
                        event.accepted = true
                        flip()
                    }
                }
                onClicked: flip()
                contentItem: Item {
                    implicitHeight: Math.max(defaultLabel.implicitHeight, defaultSwitch.implicitHeight)
                    Text {
                        id: defaultLabel
                        objectName: "make-default.label"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - defaultSwitch.width - 12
                        text: panel.makeDefaultLabel
                        color: "white"
                        font.pixelSize: 16
                        font.weight: 500
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    ToggleSwitch {
                        id: defaultSwitch
                        objectName: "make-default.switch"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: makeDefaultRow.on
                        focusPolicy: Qt.NoFocus
                        checkable: false
                    }
                    // The switch only shows the value: a press on it counts as one on the row.
                    MouseArea {
                        anchors.fill: defaultSwitch
                        onClicked: makeDefaultRow.flip()
                    }
                }
                background: Rectangle {
                    radius: 18
                    color: "transparent"
                    border.width: makeDefaultRow.activeFocus ? 2 : 0
                    border.color: "white"
                }
            }
        }
    }

    Component.onCompleted: {
        Frame.after(panel, () => {
            const row = rowRepeater.itemAt(panel.focusIndex)
            if (row)
                rowArea.centre(row)
        })
    }
}
