import QtQuick
import Tavik.Ui

// A small rounded button of a sheet, outlined in the accent colour (or in the error colour
// for an action that removes something).
Item {
    id: button
    property string text
    property bool destructive: false
    signal activated()

    width: label.implicitWidth + 32
    height: 36
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: activated()
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()
    Keys.onSpacePressed: activated()

    readonly property color tone: destructive ? App.theme.error : App.theme.accent

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1.5
        border.color: button.tone
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: button.tone
        opacity: tap.pressed ? 0.2 : (hover.hovered ? 0.1 : 0)
    }
    FocusFrame {
        anchors.fill: parent
        anchors.margins: -3
        radius: height / 2 + 3
        visible: button.activeFocus
    }
    PlainText {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: button.tone
        font: App.theme.baseFont
    }
    HoverHandler { id: hover }
    TapHandler {
        id: tap
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.activated()
    }
}
