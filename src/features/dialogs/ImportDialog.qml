import QtQuick
import QtQuick.Layouts
import Nuvaro
import Nuvaro.L10n

// The add-playlist dialog: an M3U address, a local M3U file or an Xtream-Codes account. The
// fields are checked when Import is pressed; a successful import closes the dialog. A click
// outside, Escape or Back closes it at any time, also while it imports (the import runs on).
Route {
    id: route
    objectName: "import.dialog"
    required property QtObject store
    kind: Route.Dialog

    ImportDialogState {
        id: importState
        store: route.store
        view: route
        onSucceeded: route.close(true)
    }

    // The fields of the current kind, in key order.
    readonly property var chain: importState.kind === "file" ? [nameField, fileButton]
                                : importState.kind === "xtream" ? [nameField, addressField, userField, passwordField]
                                : [nameField, addressField]

    function submit() {
        importState.submit(nameField.text, addressField.text, userField.text, passwordField.text)
    }
    function message(key) {
        switch (key) {
        case "requiredField": return L10n.t.requiredField
        case "invalidUrl": return L10n.t.invalidUrl
        case "noFile": return L10n.t.noFile
        case "importError": return L10n.t.importError
        }
        return ""
    }
    function fieldError(field) {
        return route.message(importState.fieldErrors[field] || "")
    }
    // Moves on from a field whose keyboard action was used.
    function nextFrom(node) {
        const i = route.chain.indexOf(node)
        if (i >= 0 && i < route.chain.length - 1)
            route.chain[i + 1].forceActiveFocus(Qt.TabFocusReason)
        else
            importButton.forceActiveFocus(Qt.TabFocusReason)
    }
    // Up and Down between the fields and the Import button; other keys are left to the field.
    function stepKey(event, node) {
        if (event.key !== Qt.Key_Down && event.key !== Qt.Key_Up)
            return
        event.accepted = true
        const chain = route.chain
        const i = chain.indexOf(node)
        if (event.key === Qt.Key_Down) {
            if (i >= 0 && i < chain.length - 1)
                chain[i + 1].forceActiveFocus(Qt.TabFocusReason)
            else
                importButton.forceActiveFocus(Qt.TabFocusReason)
        } else if (node === importButton) {
            chain[chain.length - 1].forceActiveFocus(Qt.TabFocusReason)
        } else if (i <= 0) {
            const before = node.nextItemInFocusChain(false)
            if (before)
                before.forceActiveFocus(Qt.BacktabFocusReason)
        } else {
            chain[i - 1].forceActiveFocus(Qt.TabFocusReason)
        }
    }

    component FieldError: Text {
        property string message
        visible: message.length > 0
        text: message
        color: Theme.error
        font.pixelSize: 13
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        Layout.fillWidth: true
        Layout.leftMargin: 16
    }
    component PlainField: FilledTextField {
        id: plainField
        Layout.fillWidth: true
        enabled: !importState.busy
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        Keys.onPressed: event => route.stepKey(event, plainField)
        onAccepted: route.nextFrom(plainField)
    }

    DialogFrame {
        id: frame
        focus: true
        maximumWidth: 480 + 48
        title: L10n.t.addPlaylist
        Flickable {
            id: scroller
            width: parent.width
            height: Math.min(contentHeight, Math.max(160, route.height - 220))
            contentHeight: form.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: form
                width: scroller.width
                spacing: 12
                SegmentedButton {
                    id: kindChoice
                    objectName: "import.kind"
                    checkMark: false
                    enabled: !importState.busy
                    value: importState.kind
                    segments: [
                        { text: L10n.t.url, value: "url" },
                        { text: L10n.t.file, value: "file" },
                        { text: L10n.t.xtream, value: "xtream" }
                    ]
                    onPicked: value => importState.kind = value
                }
                PlainField {
                    id: nameField
                    objectName: "import.name"
                    focus: true
                    label: L10n.t.playlistName
                    error: route.fieldError("name").length > 0
                }
                FieldError { objectName: "import.name.error"; message: route.fieldError("name") }
                PlainField {
                    id: addressField
                    objectName: "import.address"
                    visible: importState.kind !== "file"
                    label: importState.kind === "xtream" ? L10n.t.server : L10n.t.sourceUrl
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    error: visible && route.fieldError("address").length > 0
                }
                FieldError {
                    objectName: "import.address.error"
                    message: addressField.visible ? route.fieldError("address") : ""
                }
                OutlinedButton {
                    id: fileButton
                    objectName: "import.file"
                    visible: importState.kind === "file"
                    enabled: !importState.busy
                    icon.name: "folder_open"
                    text: importState.pickedName.length > 0 ? importState.pickedName : L10n.t.chooseFile
                    Layout.fillWidth: true
                    Keys.onPressed: event => route.stepKey(event, fileButton)
                    onClicked: importState.chooseFile()
                }
                PlainField {
                    id: userField
                    objectName: "import.username"
                    visible: importState.kind === "xtream"
                    label: L10n.t.username
                    error: visible && route.fieldError("username").length > 0
                }
                FieldError {
                    objectName: "import.username.error"
                    message: userField.visible ? route.fieldError("username") : ""
                }
                PlainField {
                    id: passwordField
                    objectName: "import.password"
                    visible: importState.kind === "xtream"
                    label: L10n.t.password
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
                    error: visible && route.fieldError("password").length > 0
                }
                FieldError {
                    objectName: "import.password.error"
                    message: passwordField.visible ? route.fieldError("password") : ""
                }
                Text {
                    objectName: "import.error"
                    visible: importState.errorKey.length > 0
                    text: route.message(importState.errorKey)
                    color: Theme.error
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                }
                ColumnLayout {
                    objectName: "import.progress"
                    visible: importState.busy
                    spacing: 8
                    Layout.fillWidth: true
                    Rectangle {
                        id: track
                        Layout.fillWidth: true
                        implicitHeight: 4
                        radius: 2
                        clip: true
                        color: Theme.withAlpha(Theme.primary, 0.25)
                        Rectangle {
                            id: runner
                            // The share of the way across; the position follows the track's
                            // width, which is only known once the bar has been laid out.
                            property real phase: 0
                            width: track.width * 0.35
                            height: track.height
                            radius: 2
                            color: Theme.primary
                            x: -runner.width + runner.phase * (track.width + runner.width)
                            NumberAnimation on phase {
                                running: importState.busy
                                from: 0
                                to: 1
                                duration: 1400
                                loops: Animation.Infinite
                            }
                        }
                    }
                    Text {
                        text: L10n.t.importing
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 14
                        textFormat: Text.PlainText
                    }
                }
            }
        }
        actions: [
            OutlinedButton {
                objectName: "import.cancel"
                text: L10n.t.cancel
                enabled: !importState.busy
                onClicked: route.close()
            },
            FilledButton {
                id: importButton
                objectName: "import.submit"
                text: L10n.t.importAction
                enabled: !importState.busy
                Keys.onPressed: event => route.stepKey(event, importButton)
                onClicked: route.submit()
            }
        ]
    }
}
