import QtQuick
import Tavik.Ui

// The group figures of one series or of the match: hits, mean point of impact, mean radius,
// extreme spread and the sight correction, each label over its value; under them the click
// value of the sight, which turns the correction from millimetres into clicks.
FocusScope {
    id: group
    objectName: "groupSheet"
    property var sheet
    // A groupFigures value of the shot list.
    property var figures
    readonly property var labels: figures ? figures.labels : []
    readonly property var values: figures ? figures.values : []
    // The shot list the figures come from: it keeps the click value.
    property ShotListModel list
    property bool editingClickValue: false
    property string clickValueProblem: ""

    implicitHeight: titleBar.height + column.implicitHeight + clickValue.implicitHeight + 24

    function editClickValue() {
        across.text = figures.horizontalClickText
        upDown.text = figures.verticalClickText
        clickValueProblem = ""
        editingClickValue = true
        across.forceActiveFocus()
    }
    function saveClickValue() {
        clickValueProblem = list.keepClickValue(figures.seriesIndex, across.text, upDown.text)
    }
    Connections {
        target: group.list
        function onClickValuesChanged() {
            group.figures = group.list.groupFigures(group.figures.seriesIndex)
            group.editingClickValue = false
        }
    }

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

    Column {
        id: clickValue
        objectName: "clickValue"
        anchors { left: parent.left; right: parent.right; top: column.bottom }
        visible: group.figures !== undefined && group.figures !== null
                 && group.figures.clickValueEditable && group.list !== null
        height: visible ? implicitHeight : 0
        leftPadding: 20
        rightPadding: 20
        topPadding: 8
        spacing: 12
        readonly property real lineWidth: width - leftPadding - rightPadding

        SheetButton {
            objectName: "clickValueButton"
            visible: !group.editingClickValue
            text: group.figures && group.figures.clickValueKept
                  ? qsTr("Change the click value") : qsTr("Set the click value of your sight")
            onActivated: group.editClickValue()
        }
        ClickValueField {
            id: across
            objectName: "clickAcross"
            visible: group.editingClickValue
            width: clickValue.lineWidth
            label: qsTr("Across: millimetres per click")
            onAccepted: group.saveClickValue()
        }
        ClickValueField {
            id: upDown
            objectName: "clickUpDown"
            visible: group.editingClickValue
            width: clickValue.lineWidth
            label: qsTr("Up and down: millimetres per click")
            onAccepted: group.saveClickValue()
        }
        PlainText {
            objectName: "clickValueProblem"
            visible: group.editingClickValue && text !== ""
            width: clickValue.lineWidth
            text: group.clickValueProblem
            wrapMode: Text.Wrap
            color: App.theme.error
            font: App.theme.baseFont
        }
        Row {
            visible: group.editingClickValue
            spacing: 12
            SheetButton {
                objectName: "clickValueSave"
                text: qsTr("Save")
                onActivated: group.saveClickValue()
            }
            SheetButton {
                objectName: "clickValueCancel"
                text: qsTr("Cancel")
                onActivated: group.editingClickValue = false
            }
        }
    }
}
