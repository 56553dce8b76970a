import QtQuick
import Tavik.Ui

// A row of the device lists: leading icon, title, an optional subtitle, and at the right a
// forward icon, a bulb button or a short text. A row with an action is tapped as a whole;
// the bulb is a button of its own.
Item {
    id: row
    width: ListView.view ? ListView.view.width : (parent ? parent.width : 0)
    height: subtitle === "" ? 56 : 64
    activeFocusOnTab: tappable

    property string icon
    property string title
    property string subtitle
    // "forward", "bulb", "inUse" or "" (nothing).
    property string trailing: "forward"
    property string trailingText
    property bool tappable: true
    signal activated()
    signal bulbPressed()

    Accessible.role: Accessible.Button
    Accessible.name: subtitle === "" ? title : title + ", " + subtitle
        + (trailingText !== "" ? ", " + trailingText : "")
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

    SvgIcon {
        id: leading
        anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
        width: 24; height: 24
        source: row.icon
        color: App.theme.textSecondary
        opacity: row.tappable ? 1 : 0.5
    }
    Column {
        anchors {
            left: leading.right; leftMargin: 16
            right: end.left; rightMargin: 12
            verticalCenter: parent.verticalCenter
        }
        spacing: 2
        PlainText {
            objectName: "deviceRowTitle"
            width: parent.width
            text: row.title
            elide: Text.ElideRight
            maximumLineCount: 1
            color: App.theme.textPrimary
            opacity: row.tappable ? 1 : 0.5
            font: App.theme.baseFont
        }
        PlainText {
            objectName: "deviceRowSubtitle"
            width: parent.width
            visible: row.subtitle !== ""
            text: row.subtitle
            elide: Text.ElideRight
            maximumLineCount: 1
            color: App.theme.textSecondary
            font.family: App.theme.baseFont.family
            font.pixelSize: App.theme.baseFont.pixelSize - 2
        }
    }

    Item {
        id: end
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        width: row.trailing === "inUse" ? inUse.implicitWidth + 12 : (row.trailing === "" ? 0 : 44)
        height: 44

        SvgIcon {
            anchors.centerIn: parent
            visible: row.trailing === "forward"
            width: 20; height: 20
            source: "forward-small.svg"
            color: App.theme.textSecondary
        }
        PlainText {
            id: inUse
            objectName: "deviceRowInUse"
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            visible: row.trailing === "inUse"
            text: row.trailingText
            color: App.theme.textSecondary
            font: App.theme.baseFont
        }
        Item {
            id: bulb
            objectName: "bulbButton"
            anchors.fill: parent
            visible: row.trailing === "bulb"
            enabled: visible
            activeFocusOnTab: visible
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Blink the backlight")
            Accessible.onPressAction: row.bulbPressed()
            Keys.onReturnPressed: row.bulbPressed()
            Keys.onEnterPressed: row.bulbPressed()
            Keys.onSpacePressed: row.bulbPressed()

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: App.theme.textPrimary
                opacity: bulbTap.pressed ? 0.12 : (bulbHover.hovered ? 0.06 : 0)
            }
            FocusFrame {
                anchors.fill: parent
                visible: bulb.activeFocus
            }
            SvgIcon {
                anchors.centerIn: parent
                width: 24; height: 24
                source: "bulb.svg"
                color: App.theme.textSecondary
            }
            HoverHandler { id: bulbHover }
            TapHandler {
                id: bulbTap
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: row.bulbPressed()
            }
        }
    }

    HoverHandler { id: hover; enabled: row.tappable }
    TapHandler {
        id: tap
        gesturePolicy: TapHandler.ReleaseWithinBounds
        enabled: row.tappable
        onTapped: row.activated()
    }
}
