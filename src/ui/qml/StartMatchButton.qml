import QtQuick
import Tavik.Ui

// "Start match": outlined in the warning colour.
Item {
    id: button
    property string text
    signal activated()

    width: label.implicitWidth + 40
    height: 44
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: activated()
    Keys.onReturnPressed: activated()
    Keys.onSpacePressed: activated()

    Rectangle {
        anchors.fill: parent
        radius: 22
        color: App.theme.surface
        border.width: 2
        border.color: App.theme.warning
    }
    Rectangle {
        anchors.fill: parent
        radius: 22
        color: App.theme.warning
        opacity: tap.pressed ? 0.2 : (hover.hovered ? 0.1 : 0)
    }
    FocusFrame {
        anchors.fill: parent
        anchors.margins: -4
        radius: 26
        visible: button.activeFocus
    }
    PlainText {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: App.theme.textPrimary
        font: App.theme.emphasisFont
    }
    HoverHandler { id: hover }
    TapHandler {
        id: tap
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.activated()
    }
}
