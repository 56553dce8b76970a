import QtQuick
import Tavik.Ui

// A number typed into a sheet: a caption over a framed line of text. Enter accepts it.
FocusScope {
    id: field
    property string label
    property alias text: input.text
    signal accepted()

    height: caption.height + 4 + 36
    activeFocusOnTab: true
    Accessible.role: Accessible.EditableText
    Accessible.name: label

    PlainText {
        id: caption
        width: parent.width
        text: field.label
        wrapMode: Text.Wrap
        color: App.theme.textSecondary
        font.family: App.theme.baseFont.family
        font.pixelSize: App.theme.baseFont.pixelSize - 2
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: caption.bottom; topMargin: 4 }
        height: 36
        radius: 6
        color: "transparent"
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? App.theme.accent : App.theme.textSecondary

        TextInput {
            id: input
            objectName: field.objectName + "Input"
            anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
            focus: true
            verticalAlignment: TextInput.AlignVCenter
            color: App.theme.textPrimary
            selectionColor: App.theme.accent
            font: App.theme.baseFont
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            maximumLength: 12
            selectByMouse: true
            clip: true
            onAccepted: field.accepted()
        }
    }
}
