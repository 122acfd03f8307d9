import QtQuick
import Nuvaro
import Nuvaro.L10n

// The full-screen page on which the device is linked: the code with its QR code, the three steps
// on the service web site and how long the code stays valid. Back cancels the pairing; a
// completed link closes the page by itself.
FocusScope {
    id: page
    objectName: "pairing.screen"
    property QtObject controller
    property string deviceName
    readonly property PairingScreenState screenState: st
    readonly property bool sideBySide: st.sideBySide(page.width)
    focus: true

    PairingScreenState {
        id: st
        controller: page.controller
        deviceName: page.deviceName
        onCloseRequested: page.closeRoute()
    }

    function closeRoute() {
        var p = page.parent
        while (p && p.kind === undefined)
            p = p.parent
        if (p)
            p.close()
    }
    Component.onDestruction: st.leave()

    opacity: 0
    Component.onCompleted: opacity = 1
    Behavior on opacity { NumberAnimation { duration: Motion.ms(220) } }

    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            st.cancel()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, body.height + body.y + (page.sideBySide ? 24 : 24))
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Item {
            id: body
            readonly property real insetX: page.sideBySide ? 56 : 24
            width: Math.min(1000, scroller.width - 2 * insetX)
            x: (scroller.width - width) / 2
            y: page.sideBySide ? Math.max(24, (scroller.height - height) / 2) : 64
            height: page.sideBySide ? Math.max(textColumn.height, qrColumn.height)
                                    : textColumn.height + 28 + qrColumn.height

            Column {
                id: textColumn
                objectName: "pairing.textColumn"
                x: LayoutMirroring.enabled ? body.width - width : 0
                width: page.sideBySide ? body.width - 48 - qrColumn.width : body.width
                y: page.sideBySide ? Math.max(0, (body.height - height) / 2) : 0

                Row {
                    objectName: "pairing.brand"
                    spacing: 12
                    BroviaMark { size: 38; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Nuvaro"
                        color: "white"
                        font.pixelSize: 22
                        font.bold: true
                    }
                }
                Item { width: 1; height: 18 }
                Text {
                    objectName: "pairing.title"
                    width: parent.width
                    text: L10n.t.pairScreenTitle
                    color: "white"
                    font.pixelSize: 32
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Item { width: 1; height: 18 }
                Repeater {
                    model: [
                        L10n.t.pairStep1Pre + "<b>" + page.escaped(L10n.t.pairStep1Site) + "</b>" + L10n.t.pairStep1Post,
                        L10n.t.pairStep2Pre + "<b>" + L10n.t.pairStep2Bold + "</b>" + L10n.t.pairStep2Mid
                            + "<b>" + L10n.t.pairStep2Bold2 + "</b>" + L10n.t.pairStep2Post,
                        L10n.t.pairStep3
                    ]
                    Item {
                        required property int index
                        required property string modelData
                        width: textColumn.width
                        height: Math.max(30, stepText.implicitHeight) + 14
                        Rectangle {
                            id: stepCircle
                            width: 30
                            height: 30
                            radius: 15
                            color: Theme.withAlpha(Theme.primary, 0.28)
                            Text {
                                anchors.centerIn: parent
                                text: String(index + 1)
                                color: Theme.primary
                                font.bold: true
                                font.pixelSize: 15
                            }
                        }
                        Text {
                            id: stepText
                            objectName: "pairing.step" + (index + 1)
                            x: LayoutMirroring.enabled ? 0 : 44
                            width: parent.width - 44
                            text: modelData
                            // The texts are the program's own; only the site's name is put in, escaped.
                            textFormat: Text.StyledText
                            color: "white"
                            font.pixelSize: 18
                            lineHeight: 1.35
                            wrapMode: Text.Wrap
                        }
                    }
                }
                Item { width: 1; height: 8 }
                TextEdit {
                    id: codeText
                    objectName: "pairing.code"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnPress: false
                    text: st.displayCode
                    textFormat: TextEdit.PlainText
                    color: Theme.primary
                    font.family: "monospace"
                    font.bold: true
                    font.letterSpacing: 2
                    font.pixelSize: Math.min(56, Math.max(16, parent.width / 6.5))
                }
                Item { width: 1; height: 4 }
                Text {
                    objectName: "pairing.status"
                    width: parent.width
                    // Worded here, so that it follows the language as the rest of the page does.
                    text: st.stopped ? L10n.t.cloudExpired
                        : st.problemCode.length > 0 && st.problemCode !== "expired" ? page.problemText(st.problemCode)
                        : !st.hasPairing ? L10n.t.pairNewCode
                        : L10n.t.pairValid(st.remaining)
                    textFormat: Text.PlainText
                    color: st.statusIsError ? Theme.error : Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                Item { width: 1; height: st.stopped ? 12 : 0 }
                OutlinedButton {
                    objectName: "pairing.retry"
                    visible: st.stopped
                    text: L10n.t.retry
                    onClicked: st.tryAgain()
                }
            }

            Column {
                id: qrColumn
                objectName: "pairing.qrColumn"
                width: 260
                x: page.sideBySide ? (LayoutMirroring.enabled ? 0 : body.width - width) : (body.width - width) / 2
                y: page.sideBySide ? Math.max(0, (body.height - height) / 2) : textColumn.height + 28
                spacing: 0

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 170 + 28
                    height: 170 + 28
                    radius: 18
                    color: "white"
                    Item {
                        anchors.centerIn: parent
                        width: 170
                        height: 170
                        BusyIndicatorRing {
                            anchors.centerIn: parent
                            visible: !st.hasPairing
                        }
                        QrCodeItem {
                            id: qr
                            objectName: "pairing.qr"
                            anchors.fill: parent
                            visible: st.hasPairing
                            text: st.qrText
                            margin: 10
                            Accessible.role: Accessible.Graphic
                            Accessible.name: L10n.t.cloudQr
                        }
                    }
                }
                Item { width: 1; height: 12 }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: L10n.t.qrQuickTitle
                    color: "white"
                    font.weight: Font.DemiBold
                    font.pixelSize: 16
                }
                Item { width: 1; height: 6 }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 260
                    text: L10n.t.qrQuickHint
                    textFormat: Text.PlainText
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                }
            }
        }
    }

    IconButton {
        id: back
        objectName: "pairing.back"
        x: LayoutMirroring.enabled ? page.width - width - 8 : 8
        y: 8
        icon.name: "arrow_back"
        iconSize: 26
        iconColor: "white"
        text: L10n.t.cancel
        focus: true
        background: Rectangle {
            radius: width / 2
            color: back.activeFocus ? Theme.filledFocus : Qt.rgba(0, 0, 0, 0.45)
            border.width: back.activeFocus ? 3 : 0
            border.color: "white"
        }
        onClicked: st.cancel()
    }

    function problemText(code) {
        return code === "revoked" ? L10n.t.cloudRevoked
             : code === "network" ? L10n.t.cloudNetwork
             : code === "rate_limited" ? L10n.t.cloudRateLimited
             : L10n.t.cloudError
    }
    function escaped(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
