import QtQuick
import Tavik.Ui

// A thin line that runs while a model's file work lasts, with the model's word for it.
Item {
    id: line
    property var model
    readonly property bool running: model ? model.busy : false
    objectName: "busyLine"
    height: running ? 28 : 0
    clip: true
    Accessible.role: Accessible.ProgressBar
    Accessible.name: text.text

    Rectangle {
        id: track
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 3
        color: App.theme.fade
        Rectangle {
            id: runner
            width: track.width / 4
            height: parent.height
            color: App.theme.accent
            NumberAnimation on x {
                running: line.running
                loops: Animation.Infinite
                from: -runner.width
                to: track.width
                duration: 1200
            }
        }
    }
    PlainText {
        id: text
        anchors { left: parent.left; right: parent.right; top: track.bottom; topMargin: 4; leftMargin: 20; rightMargin: 20 }
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: line.model ? line.model.busyText : ""
        color: App.theme.textSecondary
        font: App.theme.baseFont
    }
}
