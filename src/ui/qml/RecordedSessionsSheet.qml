import QtQuick
import Tavik.Ui

// The recorded sessions, newest first; a tap opens one. The files are read off the window's
// thread: while that lasts a bar under the title says what is being done.
FocusScope {
    id: recordedSessions
    objectName: "recordedSessionsSheet"
    property var sheet
    readonly property RecordedSessionsModel model: App.newRecordedSessions(recordedSessions)

    implicitHeight: titleBar.height + Math.max(list.contentHeight, 120) + 24

    SheetTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: recordedSessions.model.title
    }

    BusyLine {
        id: busy
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom }
        model: recordedSessions.model
    }

    PlainText {
        objectName: "recordedSessionsEmpty"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; margins: 20; topMargin: 40 }
        visible: list.count === 0 && !recordedSessions.model.busy
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: recordedSessions.model.emptyText
        color: App.theme.textSecondary
        font: App.theme.baseFont
    }

    ListView {
        id: list
        objectName: "recordedSessionsRows"
        anchors { left: parent.left; right: parent.right; top: busy.bottom; bottom: parent.bottom }
        clip: true
        focus: true
        keyNavigationEnabled: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        boundsMovement: Flickable.StopAtBounds
        model: recordedSessions.model
        currentIndex: -1
        Keys.onReturnPressed: if (currentItem) currentItem.activated()
        Keys.onEnterPressed: if (currentItem) currentItem.activated()
        Keys.onSpacePressed: if (currentItem) currentItem.activated()

        delegate: DeviceRow {
            // The roles go through the model object: a role named like one of the row's own
            // properties would stand beside that property, not fill it.
            required property var model
            required property int index
            objectName: "recordedSessionRow" + index
            icon: "result.svg"
            title: model.title
            subtitle: model.subtitle
            trailing: model.mark !== "" ? "inUse" : "forward"
            trailingText: model.mark
            onActivated: recordedSessions.model.open(index, recordedSessions)
        }
    }

    Connections {
        target: recordedSessions.model
        function onOpened(session) {
            recordedSessions.sheet.host.open(recordedSheet, { model: session, recordedSessions: recordedSessions.model }, {})
        }
    }

    Component {
        id: recordedSheet
        RecordedSessionSheet {}
    }

    SheetListLink {
        list: list
        sheet: recordedSessions.sheet
    }
}
