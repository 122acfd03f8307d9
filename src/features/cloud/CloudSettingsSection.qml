import QtQuick
import Nuvaro

// The web-account part of the settings page: the cloud card while a cloud link exists.
Flickable {
    id: section
    objectName: "settings.cloud"
    required property ShellState shellState
    contentHeight: card.height + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    CloudCard {
        id: card
        x: 24
        y: 24
        width: Math.min(640, section.width - 48)
        visible: section.shellState.cloud !== null
        controller: section.shellState.cloud
        deviceName: section.shellState.deviceLabel
        onVisibleChanged: if (visible && section.visible) section.shellState.contentEntry = card
    }
}
