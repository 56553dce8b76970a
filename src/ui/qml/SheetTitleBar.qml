import QtQuick
import Tavik.Ui

// The 56 px top of a sheet: the drag handle and the title.
Item {
    id: bar
    property string title
    height: 56

    Rectangle {
        objectName: "dragHandle"
        anchors { top: parent.top; topMargin: 8; horizontalCenter: parent.horizontalCenter }
        width: 36; height: 4; radius: 2
        color: App.theme.handle
    }
    Text {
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
}
