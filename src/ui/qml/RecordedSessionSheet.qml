import QtQuick
import QtQuick.Dialogs
import Tavik.Ui

// One recorded session, read-only in the shot list, with its exports and its deletion.
FocusScope {
    id: recorded
    objectName: "recordedSessionSheet"
    property var sheet
    property RecordedSessionModel model
    property RecordedSessionsModel recordedSessions
    readonly property int index: model ? model.row : -1

    implicitHeight: 100000

    SheetTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: recorded.model ? recorded.model.title : ""
    }
    PlainText {
        id: subtitle
        objectName: "recordedSubtitle"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; leftMargin: 20; rightMargin: 20 }
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: recorded.model ? recorded.model.subtitle : ""
        color: App.theme.textSecondary
        font: App.theme.baseFont
    }
    Row {
        id: actions
        anchors { horizontalCenter: parent.horizontalCenter; top: subtitle.bottom; topMargin: 12 }
        spacing: 10
        SheetButton {
            objectName: "exportPdfButton"
            focus: true
            text: qsTr("PDF")
            onActivated: recorded.saveAs("pdf")
        }
        SheetButton {
            objectName: "exportCsvButton"
            text: qsTr("CSV")
            onActivated: recorded.saveAs("csv")
        }
        SheetButton {
            objectName: "progressButton"
            text: qsTr("Progress")
            onActivated: recorded.sheet.host.open(progressSheet, { session: recorded.model,
                                                                   recordedSessions: recorded.recordedSessions }, {})
        }
        SheetButton {
            objectName: "deleteSessionButton"
            visible: recorded.recordedSessions ? recorded.recordedSessions.canRemove(recorded.index) : false
            destructive: true
            text: recorded.model && recorded.model.confirmingDelete ? qsTr("Delete?") : qsTr("Delete")
            onActivated: if (recorded.model.pressDelete()) recorded.recordedSessions.remove(recorded.index)
        }
    }

    Connections {
        target: recorded.recordedSessions
        function onRemoved(done) {
            if (done)
                recorded.sheet.close(undefined)
        }
    }

    BusyLine {
        id: busy
        anchors { left: parent.left; right: parent.right; top: actions.bottom; topMargin: 12 }
        model: recorded.recordedSessions
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: busy.bottom }
        height: 1
        color: App.theme.fade
    }

    ShotListBody {
        objectName: "recordedShotList"
        anchors { left: parent.left; right: parent.right; top: busy.bottom; topMargin: 1; bottom: parent.bottom }
        list: recorded.model ? recorded.model.list : null
        onGroupRequested: function (seriesIndex) {
            recorded.sheet.host.open(groupSheet, { figures: recorded.model.list.groupFigures(seriesIndex) }, {})
        }
    }

    Component {
        id: progressSheet
        ProgressSheet {}
    }

    Component {
        id: groupSheet
        GroupSheet {}
    }

    // The suggested folder exists by now (made when missing): Qt's own dialog lists a folder
    // that does not exist as the program's working folder, unfiltered. The folder is set before
    // the file, whose folder the dialog then opens on.
    function saveAs(kind) {
        saveDialog.kind = kind
        saveDialog.currentFolder = recordedSessions.suggestedFolder()
        saveDialog.selectedFile = recordedSessions.suggestedFile(index, kind)
        saveDialog.open()
    }

    FileDialog {
        id: saveDialog
        objectName: "saveDialog"
        property string kind
        fileMode: FileDialog.SaveFile
        // Qt 6.4's own dialog says "Open" in every mode unless told otherwise.
        acceptLabel: qsTr("Save")
        title: kind === "pdf" ? qsTr("Save as PDF") : qsTr("Save as CSV")
        nameFilters: kind === "pdf" ? [qsTr("PDF files (*.pdf)")] : [qsTr("CSV files (*.csv)")]
        // The sheet takes the keys back (Esc closes it) once the dialog is gone.
        onRejected: recorded.forceActiveFocus()
        onAccepted: {
            recorded.forceActiveFocus()
            if (kind === "pdf")
                recorded.recordedSessions.exportPdf(recorded.index, selectedFile)
            else
                recorded.recordedSessions.exportCsv(recorded.index, selectedFile)
        }
    }
}
