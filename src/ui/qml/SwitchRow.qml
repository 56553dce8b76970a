import QtQuick
import Tavik.Ui

// A settings row with an on/off switch at the right. The whole row is the tap target; Space and
// Enter toggle it too. It only asks: `checked` follows the model.
Item {
    id: row
    width: parent ? parent.width : 0
    height: 48
    activeFocusOnTab: true

    property string title
    property bool checked
    signal toggled()

    Accessible.role: Accessible.CheckBox
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onToggleAction: row.toggled()
    Accessible.onPressAction: row.toggled()
    Keys.onReturnPressed: row.toggled()
    Keys.onEnterPressed: row.toggled()
    Keys.onSpacePressed: row.toggled()

    Rectangle {
        anchors.fill: parent
        color: App.theme.textPrimary
        opacity: tap.pressed ? 0.08 : (hover.hovered ? 0.04 : 0)
    }
    FocusFrame {
        anchors.fill: parent
        anchors.margins: 2
        visible: row.activeFocus
    }

    PlainText {
        anchors {
            left: parent.left; leftMargin: 20
            right: track.left; rightMargin: 12
            verticalCenter: parent.verticalCenter
        }
        text: row.title
        elide: Text.ElideRight
        color: App.theme.textPrimary
        font: App.theme.baseFont
    }

    Rectangle {
        id: track
        objectName: "switchTrack"
        anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
        width: 44
        height: 24
        radius: height / 2
        color: row.checked ? App.theme.accent : "transparent"
        border.width: row.checked ? 0 : 2
        border.color: App.theme.textSecondary

        Rectangle {
            width: 16
            height: 16
            radius: 8
            anchors.verticalCenter: parent.verticalCenter
            x: row.checked ? parent.width - width - 4 : 4
            color: row.checked ? App.theme.surface : App.theme.textSecondary
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }

    HoverHandler { id: hover }
    TapHandler {
        id: tap
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: row.toggled()
    }
}
