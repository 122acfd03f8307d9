import QtQuick
import QtQuick.Layouts
import Nuvaro
import Nuvaro.L10n

// The PIN dialog: creates or changes the PIN (configure) or asks for it to open the lock. It
// closes with true on success and with false on Cancel; Back and Escape close it only when no
// check runs, and a click outside never does.
Route {
    id: route
    objectName: "parental.dialog"
    required property ParentalControl control
    property bool configure: false
    // Whether the PIN existed when the dialog was built; the fields follow the current state.
    readonly property bool hasPin: route.control ? route.control.hasPin : false
    readonly property bool showsCurrent: !route.configure || route.hasPin
    kind: Route.Dialog
    barrierDismissible: false
    willPop: function () { return !pinState.busy }

    ParentalPinDialogState {
        id: pinState
        control: route.control
        configure: route.configure
        view: route
        onSucceeded: route.close(true)
    }

    function message(key) {
        switch (key) {
        case "parentalPinInvalid": return L10n.t.parentalPinInvalid
        case "parentalPinMismatch": return L10n.t.parentalPinMismatch
        case "parentalPinWrong": return L10n.t.parentalPinWrong
        case "parentalPinLocked": return L10n.t.parentalPinLocked
        case "storageError": return L10n.t.storageError
        }
        return ""
    }
    function submit() {
        pinState.submit(currentField.text, newField.text, confirmField.text)
    }

    component PinField: FilledTextField {
        id: field
        property Item nextItem
        Layout.fillWidth: true
        Layout.bottomMargin: 14
        enabled: !pinState.busy
        maximumLength: 8
        echoMode: TextInput.Password
        passwordCharacter: "•"
        passwordMaskDelay: 0
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,8}/ }
        Keys.onReturnPressed: field.advance()
        Keys.onEnterPressed: field.advance()
        function advance() {
            if (field.nextItem)
                field.nextItem.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    DialogFrame {
        id: frame
        focus: true
        maximumWidth: 350 + 48
        title: route.configure ? (route.hasPin ? L10n.t.changeParentalPin : L10n.t.createParentalPin)
                               : L10n.t.unlockAdultContent
        Flickable {
            id: scroller
            width: parent.width
            height: Math.min(contentHeight, Math.max(120, route.height - 280))
            contentHeight: column.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: column
                width: scroller.width
                spacing: 0
                Icon {
                    name: "lock"
                    size: 32
                    color: Theme.primary
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 12
                }
                PinField {
                    id: currentField
                    objectName: "parental-current-pin"
                    visible: route.showsCurrent
                    label: L10n.t.parentalCurrentPin
                    focus: route.showsCurrent
                    nextItem: route.configure ? newField : submitButton
                }
                PinField {
                    id: newField
                    objectName: "parental-new-pin"
                    visible: route.configure
                    label: L10n.t.parentalNewPin
                    focus: route.configure && !route.hasPin
                    nextItem: confirmField
                }
                PinField {
                    id: confirmField
                    objectName: "parental-confirm-pin"
                    visible: route.configure
                    label: L10n.t.parentalConfirmPin
                    nextItem: submitButton
                }
                Text {
                    objectName: "parental.error"
                    visible: pinState.errorKey.length > 0
                    text: route.message(pinState.errorKey)
                    color: Theme.error
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                }
                BusyIndicatorRing {
                    objectName: "parental.progress"
                    visible: pinState.busy
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                }
            }
        }
        actions: [
            OutlinedButton {
                objectName: "parental.cancel"
                text: L10n.t.cancel
                enabled: !pinState.busy
                onClicked: route.close(false)
            },
            FilledButton {
                id: submitButton
                objectName: "parental-submit"
                text: route.configure ? L10n.t.parentalSavePin : L10n.t.parentalUnlock
                enabled: !pinState.busy
                onClicked: route.submit()
            }
        ]
    }
}
