import QtQuick
import Tavik.Ui

// The recorded sessions, newest first; a tap opens one.
FocusScope {
    id: history
    objectName: "historySheet"
    property var sheet
    readonly property HistoryModel model: App.newHistory(history)

    implicitHeight: titleBar.height + Math.max(list.contentHeight, 120) + 24

    SheetTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: history.model.title
    }

    Text {
        objectName: "historyEmpty"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; margins: 20; topMargin: 40 }
        visible: history.model.entries.length === 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: history.model.emptyText
        color: App.theme.textSecondary
        font: App.theme.baseFont
    }

    ListView {
        id: list
        objectName: "historyRows"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
        clip: true
        focus: true
        keyNavigationEnabled: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        boundsMovement: Flickable.StopAtBounds
        model: history.model.entries
        currentIndex: -1
        Keys.onReturnPressed: if (currentItem) currentItem.activated()
        Keys.onEnterPressed: if (currentItem) currentItem.activated()
        Keys.onSpacePressed: if (currentItem) currentItem.activated()

        delegate: DeviceRow {
            required property var modelData
            required property int index
            objectName: "historyRow" + index
            icon: "result.svg"
            title: modelData.title
            subtitle: modelData.subtitle
            trailing: modelData.edited ? "inUse" : "forward"
            trailingText: modelData.editedText
            onActivated: history.openEntry(index)
        }
    }

    function openEntry(index) {
        const recorded = model.open(index, history)
        if (!recorded)
            return
        sheet.host.open(recordedSheet, { model: recorded, history: model, index: index }, {
            onClosed: function () { history.model.refresh() }
        })
    }

    Component {
        id: recordedSheet
        RecordedSessionSheet {}
    }

    SheetListLink {
        list: list
        sheet: history.sheet
    }
}
