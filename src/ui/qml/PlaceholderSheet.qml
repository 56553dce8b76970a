import QtQuick
import Tavik.Ui

// Stands in for the device sheets until they are built: the title bar and nothing else.
FocusScope {
    id: placeholder
    property var sheet
    property string title
    implicitHeight: 56 + 24 + 120

    SheetTitleBar {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: placeholder.title
    }
}
