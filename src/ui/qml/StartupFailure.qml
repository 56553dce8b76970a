import QtQuick
import QtQuick.Window
import Tavik.Ui

// Why the program could not start. Closing it ends the program.
Window {
    id: window
    objectName: "startupFailure"
    required property string message
    required property var theme
    title: "Tavik Et"
    width: 520
    height: Math.max(200, column.implicitHeight + 48)
    color: theme.surface
    visible: false

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
        spacing: 16

        PlainText {
            width: parent.width
            text: qsTr("Tavik Et could not start")
            wrapMode: Text.Wrap
            color: window.theme.textPrimary
            font: window.theme.emphasisFont
        }
        PlainText {
            objectName: "startupFailureText"
            width: parent.width
            text: window.message
            wrapMode: Text.Wrap
            color: window.theme.textPrimary
            font: window.theme.baseFont
        }
        Rectangle {
            objectName: "startupFailureClose"
            anchors.right: parent.right
            width: closeText.implicitWidth + 40
            height: 40
            radius: 8
            color: "transparent"
            border.color: window.theme.accent
            activeFocusOnTab: true
            focus: true
            Accessible.role: Accessible.Button
            Accessible.name: closeText.text
            Accessible.onPressAction: window.close()
            Keys.onReturnPressed: window.close()
            Keys.onEscapePressed: window.close()
            Keys.onSpacePressed: window.close()
            PlainText {
                id: closeText
                anchors.centerIn: parent
                text: qsTr("Close")
                color: window.theme.accent
                font: window.theme.baseFont
            }
            TapHandler {
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: window.close()
            }
        }
    }
}
