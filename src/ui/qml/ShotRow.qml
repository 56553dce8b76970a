import QtQuick
import Tavik.Ui

// One shot of the table; the shot in focus is highlighted. A tap puts the shot in focus.
Item {
    id: shotRow
    property var number
    property string score
    property string direction
    property bool innerTen: false
    property bool current: false
    signal tapped()

    height: 24
    Accessible.role: Accessible.Row
    Accessible.name: number + ": " + score

    Rectangle {
        anchors.fill: parent
        color: App.theme.tableSurface
    }
    // The shot in focus: its row highlighted, with an accent mark at the left edge so that it
    // shows in both themes.
    Rectangle {
        objectName: "shotHighlight"
        anchors.fill: parent
        color: App.theme.selectedRow
        // At once: a fade would redraw the list for a fifth of a second at every shot.
        visible: shotRow.current
        Rectangle {
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
            width: 3
            color: App.theme.accent
        }
    }
    PlainText {
        x: ShotColumns.numberX
        width: ShotColumns.numberWidth
        anchors.verticalCenter: parent.verticalCenter
        text: shotRow.number
        color: App.theme.textSecondary
        font.family: App.theme.baseFont.family
        font.pixelSize: 15
    }
    SvgIcon {
        x: ShotColumns.directionX + (ShotColumns.directionWidth - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 18; height: 18
        source: shotRow.direction
        color: App.theme.textSecondary
    }
    PlainText {
        objectName: "shotScore"
        x: ShotColumns.scoreX
        width: ShotColumns.scoreWidth
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        text: shotRow.score
        color: App.theme.accent
        font.family: App.theme.emphasisFont.family
        font.weight: App.theme.emphasisFont.weight
        font.pixelSize: 16
    }
    SvgIcon {
        visible: shotRow.innerTen
        x: ShotColumns.innerTenX + (ShotColumns.innerTenWidth - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 18; height: 18
        source: "inner-ten.svg"
        color: App.theme.textSecondary
    }
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: shotRow.tapped()
    }
}
