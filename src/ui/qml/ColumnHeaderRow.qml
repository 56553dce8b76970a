import QtQuick
import Tavik.Ui

// The column header: one icon per column (the number column's may be left out).
Rectangle {
    id: header
    property bool showNumber: true
    height: 40
    color: App.theme.barSurface

    SvgIcon {
        visible: header.showNumber
        x: ShotColumns.numberX; anchors.verticalCenter: parent.verticalCenter
        width: 20; height: 20
        source: "number.svg"; color: App.theme.textSecondary
    }
    SvgIcon {
        x: ShotColumns.directionX + (ShotColumns.directionWidth - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 20; height: 20
        source: "compas.svg"; color: App.theme.textSecondary
    }
    SvgIcon {
        x: ShotColumns.scoreX + ShotColumns.scoreWidth - width
        anchors.verticalCenter: parent.verticalCenter
        width: 20; height: 20
        source: "result.svg"; color: App.theme.textSecondary
    }
    SvgIcon {
        x: ShotColumns.innerTenX + (ShotColumns.innerTenWidth - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 20; height: 20
        source: "inner-ten.svg"; color: App.theme.textSecondary
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: App.theme.fade
    }
}
