import QtQuick
import Tavik.Ui

// A corner pane over the target: title, value lines and, with two or more modes, one dot per
// mode. The whole pane is one tap target that moves to the next mode.
Item {
    id: paneItem
    property CornerPaneModel pane
    property bool large: false

    visible: pane !== null && pane.visible
    width: Math.max(112, column.implicitWidth + 24)
    height: column.implicitHeight + 20
    activeFocusOnTab: visible

    Accessible.role: Accessible.Button
    Accessible.name: pane ? pane.title : ""
    Accessible.onPressAction: pane.tap()
    Keys.onReturnPressed: pane.tap()
    Keys.onSpacePressed: pane.tap()

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: App.theme.surface
        opacity: 0.92
        border.width: 1
        border.color: App.theme.fade
    }
    FocusFrame {
        anchors.fill: parent
        visible: paneItem.activeFocus
    }

    Column {
        id: column
        anchors { left: parent.left; top: parent.top; margins: 12; topMargin: 10 }
        spacing: 2

        PlainText {
            objectName: "paneTitle"
            text: paneItem.pane ? paneItem.pane.title : ""
            color: App.theme.textSecondary
            font.family: App.theme.baseFont.family
            font.pixelSize: 13
        }
        // One line per value, kept while the number of lines stays: a new shot changes the
        // lines' texts, not the items that show them.
        Repeater {
            model: paneItem.pane ? paneItem.pane.values.length : 0
            PlainText {
                objectName: "paneValue"
                required property int index
                readonly property var line: paneItem.pane ? paneItem.pane.values[index] : null
                text: line ? line.text : ""
                color: line && line.highlighted ? App.theme.textPrimary : App.theme.textSecondary
                font.family: App.theme.baseFont.family
                font.pixelSize: paneItem.large ? 40 : 22
                font.bold: line ? line.highlighted : false
            }
        }
        Row {
            visible: paneItem.pane !== null && paneItem.pane.modeCount > 1
            topPadding: 4
            spacing: 5
            Repeater {
                model: paneItem.pane ? paneItem.pane.modeCount : 0
                Rectangle {
                    required property int index
                    width: 6; height: 6; radius: 3
                    color: index === paneItem.pane.modeIndex ? App.theme.textPrimary : App.theme.fade
                }
            }
        }
    }

    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: paneItem.pane.tap()
    }
}
