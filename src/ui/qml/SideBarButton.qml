import QtQuick
import Tavik.Ui

// A 64 × 64 button of the side bar. Mouse, touch, and Return or Space when focused.
Item {
    id: button
    width: 64
    height: 64
    activeFocusOnTab: true

    property bool selected: false
    property string accessibleName
    signal activated()

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: activated()

    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()
    Keys.onSpacePressed: activated()

    Rectangle {
        anchors.fill: parent
        color: App.theme.textPrimary
        opacity: tap.pressed ? 0.08 : (hover.hovered ? 0.04 : 0)
    }

    // The selected tab's indicator along its left edge.
    Rectangle {
        visible: button.selected
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        width: 3
        height: 40
        radius: 1.5
        color: App.theme.accent
    }

    FocusFrame {
        anchors.fill: parent
        anchors.margins: 4
        visible: button.activeFocus
    }

    HoverHandler { id: hover }
    TapHandler {
        id: tap
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.activated()
    }
}
