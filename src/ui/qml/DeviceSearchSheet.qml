import QtQuick
import Tavik.Ui

// The targets and lane servers found on the network while the sheet is open. A target is
// picked from its row; a lane server opens the lane sheet.
FocusScope {
    id: searchSheet
    objectName: "deviceSearchSheet"
    property var sheet
    readonly property DeviceSearchModel model: App.newDeviceSearch(searchSheet)

    implicitHeight: titleBar.height + status.height + Math.max(list.contentHeight, status.visible ? 0 : 120) + 24

    SheetTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: searchSheet.model.title
        busy: searchSheet.model.busy
    }

    // While nothing is found: where it looks, or that it cannot; later what to check.
    Column {
        id: status
        objectName: "deviceSearchStatus"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom }
        visible: searchSheet.model.statusText !== ""
        height: visible ? implicitHeight : 0
        topPadding: 8
        bottomPadding: 8
        spacing: 12
        PlainText {
            objectName: "deviceSearchStatusText"
            x: 20
            width: parent.width - 40
            text: searchSheet.model.statusText
            wrapMode: Text.Wrap
            color: App.theme.textPrimary
            font: App.theme.baseFont
        }
        PlainText {
            objectName: "deviceSearchHint"
            x: 20
            width: parent.width - 40
            visible: text !== ""
            text: searchSheet.model.hintText
            wrapMode: Text.Wrap
            color: App.theme.textSecondary
            font: App.theme.baseFont
        }
    }

    ListView {
        id: list
        objectName: "deviceSearchRows"
        anchors { left: parent.left; right: parent.right; top: status.bottom; bottom: parent.bottom }
        clip: true
        focus: true
        keyNavigationEnabled: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        boundsMovement: Flickable.StopAtBounds
        model: searchSheet.model.rows
        currentIndex: -1
        Keys.onReturnPressed: if (currentItem) currentItem.activated()
        Keys.onEnterPressed: if (currentItem) currentItem.activated()
        Keys.onSpacePressed: if (currentItem) currentItem.activated()

        delegate: DeviceRow {
            required property var modelData
            required property int index
            objectName: "deviceSearchRow" + index
            icon: modelData.server ? "server.svg" : "electronic-target.svg"
            title: modelData.title
            subtitle: modelData.subtitle
            trailing: modelData.trailing
            trailingText: modelData.trailingText
            tappable: modelData.enabled
            onActivated: searchSheet.pick(index)
            onBulbPressed: searchSheet.model.blink(index)
        }
    }

    function pick(index) {
        const row = model.rows[index]
        if (!row)
            return
        if (row.server) {
            const lanes = model.openLanes(index, searchSheet)
            sheet.host.open(laneSheet, { model: lanes }, {
                onClosed: function (lane) {
                    // A lane picked: connect it and close the search as well.
                    if (typeof lane === "number") {
                        searchSheet.model.connectLane(lanes, lane)
                        searchSheet.sheet.close(undefined)
                    }
                }
            })
        } else if (model.pick(index)) {
            sheet.close(undefined)
        }
    }

    Component {
        id: laneSheet
        LaneSheet {}
    }

    SheetListLink {
        list: list
        sheet: searchSheet.sheet
    }
}
