import QtQuick
import Tavik.Ui

// The lanes of one lane server, asked for over the sheet's own connection; closes with the
// lane picked.
FocusScope {
    id: laneSheet
    objectName: "laneSheet"
    property var sheet
    property LaneSheetModel model

    implicitHeight: titleBar.height + Math.max(list.contentHeight, 120) + 24

    // Whichever way the sheet goes, its server connection goes with it.
    Component.onDestruction: if (model) model.close()

    SheetTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: laneSheet.model ? laneSheet.model.title : ""
        busy: laneSheet.model ? laneSheet.model.loading : false
    }

    PlainText {
        objectName: "laneSheetMessage"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; margins: 20; topMargin: 40 }
        visible: text !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: laneSheet.model ? laneSheet.model.message : ""
        color: App.theme.textSecondary
        font: App.theme.baseFont
    }

    ListView {
        id: list
        objectName: "laneRows"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
        clip: true
        focus: true
        keyNavigationEnabled: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        boundsMovement: Flickable.StopAtBounds
        model: laneSheet.model ? laneSheet.model.lanes : []
        currentIndex: -1
        Keys.onReturnPressed: if (currentItem) currentItem.activated()
        Keys.onEnterPressed: if (currentItem) currentItem.activated()
        Keys.onSpacePressed: if (currentItem) currentItem.activated()

        delegate: DeviceRow {
            required property var modelData
            required property int index
            objectName: "laneRow" + index
            icon: "electronic-target.svg"
            title: modelData.title
            onActivated: laneSheet.sheet.close(Number(modelData.lane))
        }
    }

    SheetListLink {
        list: list
        sheet: laneSheet.sheet
    }
}
