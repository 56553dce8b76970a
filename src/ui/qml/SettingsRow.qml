import QtQuick
import Tavik.Ui

// A row of the settings sheet: title at the left, value and forward icon at the right. The
// whole row is the tap target when it has an action.
Item {
    id: row
    width: parent ? parent.width : 0
    height: 48
    activeFocusOnTab: tappable

    property string title
    property string value
    property bool tappable: true
    signal activated()

    Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: title + ": " + value
    Accessible.onPressAction: if (tappable) activated()
    Keys.onReturnPressed: if (tappable) activated()
    Keys.onEnterPressed: if (tappable) activated()
    Keys.onSpacePressed: if (tappable) activated()

    Rectangle {
        anchors.fill: parent
        visible: row.tappable
        color: App.theme.textPrimary
        opacity: tap.pressed ? 0.08 : (hover.hovered ? 0.04 : 0)
    }
    FocusFrame {
        anchors.fill: parent
        anchors.margins: 2
        visible: row.activeFocus
    }

    PlainText {
        id: titleText
        objectName: "rowTitle"
        anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
        width: Math.min(implicitWidth, parent.width * 0.55)
        text: row.title
        elide: Text.ElideRight
        color: App.theme.textPrimary
        font: App.theme.baseFont
    }
    PlainText {
        objectName: "rowValue"
        anchors {
            left: titleText.right; leftMargin: 12
            right: forward.visible ? forward.left : parent.right
            rightMargin: forward.visible ? 4 : 20
            verticalCenter: parent.verticalCenter
        }
        horizontalAlignment: Text.AlignRight
        text: row.value
        elide: Text.ElideRight
        color: App.theme.textSecondary
        font: App.theme.baseFont
    }
    SvgIcon {
        id: forward
        visible: row.tappable
        anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
        width: 20; height: 20
        source: "forward-small.svg"
        color: App.theme.textSecondary
    }

    HoverHandler { id: hover; enabled: row.tappable }
    TapHandler {
        id: tap
        gesturePolicy: TapHandler.ReleaseWithinBounds
        enabled: row.tappable
        onTapped: row.activated()
    }
}
