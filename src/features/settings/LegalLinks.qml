import QtQuick
import QtQuick.Templates as T
import Nuvaro
import Nuvaro.L10n

// The legal and help links: four cards that open the privacy policy, the terms of use, the
// support page and the community in the browser. A link that cannot be opened here is shown for
// copying instead.
Column {
    id: links
    spacing: 8

    Repeater {
        model: [
            { key: "legal-privacy", icon: "privacy_tip", title: L10n.t.privacyPolicy },
            { key: "legal-terms", icon: "description", title: L10n.t.termsOfUse },
            { key: "legal-support", icon: "support_agent", title: L10n.t.supportLink },
            { key: "legal-discord", icon: "forum", title: L10n.t.discordLink }
        ]
        T.ItemDelegate {
            id: card
            required property var modelData
            objectName: modelData.key
            width: links.width
            implicitHeight: 60
            focusPolicy: Qt.TabFocus
            hoverEnabled: true
            Accessible.name: modelData.title
            readonly property bool tv: DeviceLook.tvLook
            readonly property color contentColor: card.activeFocus && card.tv ? Theme.onFocus : Theme.onSurface
            onClicked: LegalLinkOpener.openLink(card, LegalLinkOpener.address(card.modelData.key))
            Keys.onEnterPressed: card.clicked()
            Keys.onReturnPressed: card.clicked()
            Keys.onSelectPressed: card.clicked()
            background: Rectangle {
                radius: Theme.cardRadius
                color: card.activeFocus ? Theme.focusFill : Theme.card
                border.width: 1
                border.color: Theme.line
                Behavior on color { ColorAnimation { duration: Motion.ms(200) } }
            }
            contentItem: Item {
                Icon {
                    id: lead
                    anchors.left: parent.left
                    anchors.leftMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    name: card.modelData.icon
                    color: card.activeFocus ? card.contentColor : Theme.onSurfaceVariant
                }
                Text {
                    anchors.left: lead.right
                    anchors.leftMargin: 16
                    anchors.right: mark.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.modelData.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    color: card.contentColor
                }
                Icon {
                    id: mark
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    name: "open_in_new"
                    size: 20
                    color: card.activeFocus ? card.contentColor : Theme.onSurfaceVariant
                }
            }
        }
    }
}
