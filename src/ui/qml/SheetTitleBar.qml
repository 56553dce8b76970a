import QtQuick
import QtQuick.Controls.Basic
import Tavik.Ui

// The 56 px top of a sheet: the drag handle, the title and, while the sheet waits for
// something, a small progress indicator at the right.
Item {
    id: bar
    property string title
    property bool busy: false
    height: 56

    Rectangle {
        objectName: "dragHandle"
        anchors { top: parent.top; topMargin: 8; horizontalCenter: parent.horizontalCenter }
        width: 36; height: 4; radius: 2
        color: App.theme.handle
    }
    PlainText {
        objectName: "sheetTitle"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 12 }
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        horizontalAlignment: Text.AlignHCenter
        text: bar.title
        elide: Text.ElideRight
        color: App.theme.textPrimary
        font: App.theme.emphasisFont
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    BusyIndicator {
        objectName: "sheetBusy"
        anchors { right: parent.right; rightMargin: 14; bottom: parent.bottom; bottomMargin: 8 }
        width: 28; height: 28
        running: bar.busy
        visible: running
        palette.dark: App.theme.accent
    }
}
