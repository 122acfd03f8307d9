import QtQuick
import Nuvaro
import Nuvaro.L10n

// The details of a programme of the guide grid: its title, date and times, category and
// description (selectable), and "Play from the start" when the provider's archive still holds it.
// The texts come from the guide file and are shown as plain text.
DialogFrame {
    id: dialog
    objectName: "guide.details"
    property GuidePageState guide
    property string programmeTitle
    property string when
    property string category
    property string description
    property int offerId: -1
    title: programmeTitle.length > 0 ? programmeTitle : L10n.t.noProgramme

    function close() {
        var p = dialog.parent
        while (p && p.kind === undefined)
            p = p.parent
        if (p)
            p.close()
    }

    Flickable {
        id: scroller
        width: parent.width
        height: Math.min(contentHeight, 360)
        implicitHeight: height
        contentHeight: texts.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: texts
            width: scroller.width
            Text {
                objectName: "guide.details.when"
                width: parent.width
                text: dialog.when
                color: Theme.onSurfaceVariant
                font.pixelSize: 15
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Item { width: 1; height: 12; visible: dialog.category.length > 0 }
            Text {
                objectName: "guide.details.category"
                visible: dialog.category.length > 0
                width: parent.width
                text: dialog.category
                color: Theme.primary
                font.pixelSize: 14
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Item { width: 1; height: 16; visible: dialog.description.length > 0 }
            TextEdit {
                objectName: "guide.details.description"
                visible: dialog.description.length > 0
                width: parent.width
                text: dialog.description
                readOnly: true
                selectByMouse: true
                selectByKeyboard: true
                persistentSelection: true
                activeFocusOnPress: true
                color: Theme.onSurface
                selectionColor: Theme.withAlpha(Theme.primary, 0.4)
                selectedTextColor: Theme.onSurface
                font.pixelSize: 15
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                Keys.onPressed: function(event) {
                    if (event.matches(StandardKey.Copy)) {
                        copy()
                        event.accepted = true
                    }
                }
            }
        }
    }

    actions: [
        FilledButton {
            objectName: "catchup-play"
            visible: dialog.offerId >= 0
            text: L10n.t.catchupPlay
            icon.name: "history"
            focus: dialog.offerId >= 0
            onClicked: {
                var guide = dialog.guide
                var offer = dialog.offerId
                dialog.close()
                if (guide)
                    guide.playOffer(offer)
            }
        },
        OutlinedButton {
            objectName: "guide.details.close"
            text: L10n.t.close
            focus: dialog.offerId < 0
            onClicked: dialog.close()
        }
    ]
    Component.onCompleted: forceActiveFocus()
}
