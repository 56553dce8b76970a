import QtQuick
import Tavik.Ui

// The group figures of one series or of the match: hits, mean point of impact, mean radius
// and extreme spread, each label over its value.
FocusScope {
    id: group
    objectName: "groupSheet"
    property var sheet
    property var figures: ({})
    readonly property var lines: figures.lines || []

    implicitHeight: titleBar.height + column.implicitHeight + 24

    SheetTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: group.figures.title || ""
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom }
        Repeater {
            model: group.lines
            delegate: Item {
                required property var modelData
                objectName: "groupLine"
                width: column.width
                height: 56
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.label + ": " + modelData.value
                Text {
                    anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 20; rightMargin: 20; topMargin: 8 }
                    text: parent.modelData.label
                    elide: Text.ElideRight
                    color: App.theme.textSecondary
                    font.family: App.theme.baseFont.family
                    font.pixelSize: App.theme.baseFont.pixelSize - 2
                }
                Text {
                    objectName: "groupValue"
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 20; rightMargin: 20; bottomMargin: 8 }
                    text: parent.modelData.value
                    elide: Text.ElideRight
                    color: App.theme.textPrimary
                    font: App.theme.baseFont
                }
            }
        }
    }
}
