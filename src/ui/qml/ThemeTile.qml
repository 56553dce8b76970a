import QtQuick
import Tavik.Ui

// A theme tile: icon over label, both in accent when it is the current theme.
Item {
    id: tile
    height: 88
    activeFocusOnTab: true

    property string label
    property string icon
    property bool current: false
    signal activated()

    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: current
    Accessible.onPressAction: activated()
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()
    Keys.onSpacePressed: activated()

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: tile.current ? App.theme.accent : App.theme.fade
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: App.theme.textPrimary
        opacity: tap.pressed ? 0.08 : (hover.hovered ? 0.04 : 0)
    }
    FocusFrame {
        anchors.fill: parent
        anchors.margins: -3
        radius: 14
        visible: tile.activeFocus
    }
    SvgIcon {
        objectName: "tileIcon"
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 16 }
        width: 28; height: 28
        source: tile.icon
        color: tile.current ? App.theme.accent : App.theme.textSecondary
    }
    PlainText {
        objectName: "tileLabel"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 14 }
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        horizontalAlignment: Text.AlignHCenter
        text: tile.label
        elide: Text.ElideRight
        color: tile.current ? App.theme.accent : App.theme.textSecondary
        font: App.theme.baseFont
    }
    HoverHandler { id: hover }
    TapHandler {
        id: tap
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: tile.activated()
    }
}
