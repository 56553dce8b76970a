import QtQuick
import Tavik.Ui

// The group figures of one series or of the match: hits, mean point of impact, mean radius
// and extreme spread, each label over its value.
FocusScope {
    id: group
    objectName: "groupSheet"
    property var sheet
    // A groupFigures value of the shot list.
    property var figures
    readonly property var labels: figures ? figures.labels : []
    readonly property var values: figures ? figures.values : []

    implicitHeight: titleBar.height + column.implicitHeight + 24

    SheetTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: group.figures ? group.figures.title : ""
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom }
        Repeater {
            model: group.labels.length
            delegate: Column {
                id: line
                required property int index
                readonly property string label: group.labels[index]
                readonly property string value: group.values[index] || ""
                objectName: "groupLine"
                width: column.width
                topPadding: 8
                bottomPadding: 8
                spacing: 4
                Accessible.role: Accessible.StaticText
                Accessible.name: label + ": " + value
                PlainText {
                    x: 20
                    width: line.width - 40
                    text: line.label
                    elide: Text.ElideRight
                    color: App.theme.textSecondary
                    font.family: App.theme.baseFont.family
                    font.pixelSize: App.theme.baseFont.pixelSize - 2
                }
                // A value may be a sentence (the sight correction): it wraps.
                PlainText {
                    objectName: "groupValue"
                    x: 20
                    width: line.width - 40
                    text: line.value
                    wrapMode: Text.Wrap
                    color: App.theme.textPrimary
                    font: App.theme.baseFont
                }
            }
        }
    }
}
