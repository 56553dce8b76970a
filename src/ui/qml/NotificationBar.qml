import QtQuick
import Tavik.Ui

// The notification over the bottom of the window: 500 px wide on wide windows, 20 px from each
// edge on narrow ones, 24 px above the bottom.
Rectangle {
    id: bar
    readonly property var model: App.notifications
    readonly property real sideMargin: model.sideMargin(parent ? parent.width : 0)

    visible: model.shown
    x: sideMargin
    width: (parent ? parent.width : 0) - 2 * sideMargin
    height: Math.max(48, message.implicitHeight + 28)
    y: (parent ? parent.height : 0) - height - 24
    radius: 10
    color: App.theme.notificationSurface
    border.width: App.theme.dark ? 0 : 1
    border.color: App.theme.fade

    Accessible.role: Accessible.AlertMessage
    Accessible.name: message.text

    PlainText {
        id: message
        objectName: "notificationText"
        anchors {
            left: parent.left; leftMargin: 16
            right: action.visible ? action.left : parent.right
            rightMargin: action.visible ? 8 : 16
            verticalCenter: parent.verticalCenter
        }
        text: bar.model.text
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideMiddle
        color: App.theme.textPrimary
        font: App.theme.notificationFont
    }

    Item {
        id: action
        objectName: "notificationAction"
        visible: bar.model.actionLabel !== ""
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        width: actionText.implicitWidth + 32
        activeFocusOnTab: visible
        Accessible.role: Accessible.Button
        Accessible.name: actionText.text
        Accessible.onPressAction: bar.model.runAction()
        Keys.onReturnPressed: bar.model.runAction()
        Keys.onSpacePressed: bar.model.runAction()

        PlainText {
            id: actionText
            anchors.centerIn: parent
            text: bar.model.actionLabel
            color: App.theme.accent
            font.family: App.theme.notificationFont.family
            font.pixelSize: App.theme.notificationFont.pixelSize
            font.bold: true
        }
        FocusFrame {
            anchors.fill: parent
            anchors.margins: 6
            visible: action.activeFocus
        }
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: bar.model.runAction()
        }
    }
}
