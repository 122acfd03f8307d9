import QtQuick
import Nuvaro

// The two-pane settings layout: a 300 px column of category entries and, beside it, the rows of
// the selected category, which fade to a fresh list (starting at its top) whenever another
// category is selected. Entering and leaving the rows follows the rows pane's rules
// (SettingsRowsPane). It knows nothing of the settings themselves: each category is
// {icon, title, rows} and rowDelegate draws one row of a rows model.
FocusScope {
    id: scaffold
    property var categories: []
    property Component rowDelegate
    // The selected category; changed only by an entry gaining the focus or a click.
    property int selected: 0
    // The entry of the first category: focusing it puts the focus into the settings.
    readonly property Item entry: pills.count > 0 ? pills.itemAt(0) : null
    readonly property Item rowsList: pane.current
    signal exitLeft()
    readonly property real sideMargin: (scaffold.Window.window ? scaffold.Window.window.width : scaffold.width) >= 900 ? 24 : 12

    function enterRows() { return pane.enterRows() }
    function backToCategories() {
        var pill = pills.itemAt(scaffold.selected)
        if (pill)
            pill.forceActiveFocus(Qt.OtherFocusReason)
    }

    Item {
        id: column
        objectName: "settings.categories"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 300
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.edge
        }
        Flickable {
            id: columnFlick
            anchors.fill: parent
            anchors.rightMargin: 1
            contentHeight: pillColumn.height + 4 + 16
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: pillColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                y: 4
                spacing: 3
                Repeater {
                    id: pills
                    // By count, so that new texts for the same categories keep the entries (and
                    // the focus on one of them).
                    model: scaffold.categories.length
                    SettingsCategoryPill {
                        required property int index
                        readonly property var spec: scaffold.categories[index]
                        objectName: "settings.category." + index
                        width: pillColumn.width
                        iconName: spec ? spec.icon : ""
                        title: spec ? spec.title : ""
                        selected: index === scaffold.selected
                        focus: index === 0
                        onSelect: scaffold.selected = index
                        onEnterRows: scaffold.enterRows()
                        onExitLeft: scaffold.exitLeft()
                    }
                }
            }
        }
    }

    SettingsRowsPane {
        id: pane
        objectName: "settings.rows"
        anchors.left: column.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        clip: true
        backTarget: pills.count > scaffold.selected ? pills.itemAt(scaffold.selected) : null
        property Item current: null

        function show(index) {
            var old = pane.current
            if (old && old.category === index)
                return
            var spec = scaffold.categories[index]
            if (!spec)
                return
            pane.current = listComponent.createObject(pane, { category: index, spec: spec, appearing: old !== null })
            if (old) {
                old.leaving = true
                old.destroy(Motion.ms(160) + 20)
            }
        }
    }

    onSelectedChanged: pane.show(scaffold.selected)
    onCategoriesChanged: {
        // New texts for the same categories: the shown list keeps its place.
        if (pane.current && scaffold.categories[pane.current.category])
            pane.current.spec = scaffold.categories[pane.current.category]
        else
            pane.show(scaffold.selected)
    }
    Component.onCompleted: pane.show(scaffold.selected)

    Component {
        id: listComponent
        Flickable {
            id: list
            property int category
            property var spec
            property bool appearing: false
            property bool leaving: false
            objectName: "settings.list." + list.category
            anchors.fill: parent
            contentHeight: body.height + 8 + 40
            boundsBehavior: Flickable.StopAtBounds
            enabled: !list.leaving
            // A new list fades in from a trace of itself, so that the first frame after the
            // change already draws its rows.
            opacity: list.leaving ? 0 : list.appearing ? 0.08 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: Motion.ms(160) } }
            Component.onCompleted: list.appearing = false
            Column {
                id: body
                y: 8
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: scaffold.sideMargin
                anchors.rightMargin: scaffold.sideMargin
                Text {
                    objectName: "settings.heading"
                    width: parent.width
                    topPadding: 8
                    bottomPadding: 12
                    leftPadding: 4
                    rightPadding: 4
                    text: list.spec ? list.spec.title : ""
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
                Repeater {
                    model: list.spec ? list.spec.rows : null
                    delegate: scaffold.rowDelegate
                }
            }
        }
    }
}
