import QtQuick
import Tavik.Ui

// A match series' totals: the caption, then the totals row (mean direction, decimal sum over
// integer sum in accent, inner tens).
Rectangle {
    id: totals
    property string caption
    property string decimalSum
    property string integerSum
    property int innerTenCount: 0
    property string direction
    property bool showCaption: true
    color: App.theme.barSurface

    PlainText {
        id: captionText
        visible: totals.showCaption
        x: 20
        y: 6
        text: totals.caption
        color: App.theme.textSecondary
        font.family: App.theme.baseFont.family
        font.pixelSize: 13
    }
    Item {
        id: line
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 37
        SvgIcon {
            x: ShotColumns.directionX + (ShotColumns.directionWidth - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18
            source: totals.direction
            color: App.theme.textSecondary
        }
        Column {
            x: ShotColumns.scoreX
            width: ShotColumns.scoreWidth
            anchors.verticalCenter: parent.verticalCenter
            PlainText {
                objectName: "totalsDecimal"
                width: parent.width
                horizontalAlignment: Text.AlignRight
                text: totals.decimalSum
                color: App.theme.accent
                font.family: App.theme.emphasisFont.family
                font.weight: App.theme.emphasisFont.weight
                font.pixelSize: 16
            }
            PlainText {
                objectName: "totalsInteger"
                width: parent.width
                horizontalAlignment: Text.AlignRight
                text: totals.integerSum
                color: App.theme.accent
                font.family: App.theme.baseFont.family
                font.pixelSize: 13
            }
        }
        PlainText {
            x: ShotColumns.innerTenX
            width: ShotColumns.innerTenWidth
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            text: totals.innerTenCount
            color: App.theme.textSecondary
            font.family: App.theme.baseFont.family
            font.pixelSize: 15
        }
    }
}
