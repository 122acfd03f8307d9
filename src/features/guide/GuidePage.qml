import QtQuick
import Nuvaro
import Nuvaro.L10n

// The programme guide as a grid: a three-hour window of the stored guide, one row per library
// channel, the names on the left and the programmes on a 720-pixel axis. The header moves the
// window, imports a guide file and fetches the guide; the two filter fields apply on submit.
// The state, the page cache and the block geometry live in GuidePageState.
FocusScope {
    id: page
    objectName: "guide.page"
    property QtObject store
    readonly property GuidePageState guideState: st
    focus: true

    GuidePageState {
        id: st
        objectName: "guide.state"
        store: page.store
        view: page
        language: L10n.language
        onCatchupUnavailable: snack.show(L10n.t.catchupUnavailable)
        onRowsReloaded: grid.toTop()
    }
    Component.onCompleted: st.start()
    Component.onDestruction: st.dispose()

    Column {
        id: top
        x: 24
        y: 16
        width: page.width - 48
        spacing: 12

        Flow {
            id: header
            objectName: "guide.header"
            width: parent.width
            spacing: 8

            Text {
                height: 52
                verticalAlignment: Text.AlignVCenter
                text: L10n.t.guide
                color: Theme.onSurface
                font.pixelSize: 22
                font.weight: Font.Medium
                textFormat: Text.PlainText
            }
            FilledButton {
                id: importButton
                objectName: "guide.import"
                text: L10n.t.importGuide
                icon.name: st.busy ? "" : "upload"
                leftPadding: st.busy ? 50 : 24
                enabled: !st.busy
                focus: true
                onClicked: st.importGuide()
                ProgressRing {
                    objectName: "guide.import.busy"
                    visible: st.busy
                    width: 18
                    height: 18
                    x: 24
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            TonalButton {
                objectName: "guide.update"
                text: L10n.t.updateGuide
                icon.name: "cloud_download"
                height: 52
                enabled: !st.busy
                onClicked: st.updateGuide()
            }
            IconButton {
                objectName: "guide.previous"
                icon.name: "chevron_left"
                text: L10n.t.previous
                anchors.verticalCenter: undefined
                y: 2
                onClicked: st.move(-3)
            }
            OutlinedButton {
                objectName: "guide.now"
                text: L10n.t.now
                onClicked: st.move(0)
            }
            IconButton {
                objectName: "guide.next"
                icon.name: "chevron_right"
                text: L10n.t.next
                y: 2
                onClicked: st.move(3)
            }
            Text {
                objectName: "guide.date"
                height: 52
                verticalAlignment: Text.AlignVCenter
                text: st.dateText
                color: Theme.onSurfaceVariant
                font.pixelSize: 15
                textFormat: Text.PlainText
            }
        }

        Row {
            id: filters
            spacing: 12
            FilledTextField {
                id: nameField
                objectName: "guide.nameFilter"
                label: L10n.t.search
                leftPadding: 48
                width: Math.min(320, (top.width - 12) / 2)
                onAccepted: st.submitFilters(nameField.text, titleField.text)
                Icon {
                    name: "search"
                    size: 22
                    color: Theme.onSurfaceVariant
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            FilledTextField {
                id: titleField
                objectName: "guide.titleFilter"
                label: L10n.t.programmeSearch
                rightPadding: 56
                width: Math.min(320, (top.width - 12) / 2)
                onAccepted: st.submitFilters(nameField.text, titleField.text)
                IconButton {
                    objectName: "guide.titleFilter.search"
                    icon.name: "search"
                    text: L10n.t.search
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: st.submitFilters(nameField.text, titleField.text)
                }
            }
        }

        Text {
            objectName: "guide.error"
            visible: st.error
            width: parent.width
            text: L10n.t.guideError
            color: Theme.error
            font.pixelSize: 14
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }

    Item {
        id: body
        objectName: "guide.body"
        anchors.top: top.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom

        ProgressRing {
            objectName: "guide.loading"
            visible: st.body === GuidePageState.Loading
            anchors.centerIn: parent
        }

        GuideGrid {
            id: grid
            anchors.fill: parent
            visible: st.body === GuidePageState.Grid
            guide: st
        }

        Column {
            objectName: "guide.notice"
            visible: st.body === GuidePageState.NoResults || st.body === GuidePageState.Empty
            anchors.centerIn: parent
            width: Math.min(parent.width, 520)
            spacing: 12
            Icon {
                name: "calendar_month"
                size: 52
                color: Theme.onSurfaceVariant
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                objectName: "guide.notice.title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: st.body === GuidePageState.NoResults ? L10n.t.noResults : L10n.t.guideEmpty
                color: Theme.onSurface
                font.pixelSize: 20
                font.weight: Font.Medium
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Text {
                objectName: "guide.notice.body"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: L10n.t.guideBody
                color: Theme.onSurfaceVariant
                font.pixelSize: 15
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }
    }

    SnackBar {
        id: snack
        objectName: "guide.snackBar"
    }
}
