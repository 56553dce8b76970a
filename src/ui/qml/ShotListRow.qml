import QtQuick
import Tavik.Ui

// One row of the shot list: a block's head (title, small target, column header), a shot, or
// a block's tail (the series totals of a match series, the gap after sighting).
Item {
    id: row
    required property int listRow
    required property real rowY
    required property string kind
    required property int seriesIndex
    required property string seriesLabel
    required property bool isMatch
    required property real rowHeight
    required property var shotCount
    required property var currentShotIndex
    required property var shotNumber
    required property var scoreText
    required property var directionIcon
    required property var innerTen
    required property var isCurrent
    required property var hasTotals
    required property var decimalSumText
    required property var integerSumText
    required property var innerTenCount
    required property var meanDirectionIcon
    property ShotListModel list
    // A tap on the block's small target: its group figures.
    signal groupRequested(int seriesIndex)

    y: rowY
    height: rowHeight

    Loader {
        anchors.fill: parent
        sourceComponent: row.kind === "header" ? head : (row.kind === "shot" ? shot : tail)
    }

    Component {
        id: head
        Column {
            SeriesTitleRow {
                width: row.width
                label: row.seriesLabel
            }
            Item {
                width: row.width
                height: 160
                SmallTargetButton {
                    objectName: "seriesCard"
                    anchors.centerIn: parent
                    list: row.list
                    seriesIndex: row.seriesIndex
                    revision: [row.shotCount, row.currentShotIndex]
                    accessibleName: row.seriesLabel
                    onActivated: row.groupRequested(row.seriesIndex)
                }
            }
            ColumnHeaderRow {
                width: row.width
            }
        }
    }

    Component {
        id: shot
        ShotRow {
            objectName: "shotRow"
            number: row.shotNumber
            score: row.scoreText
            direction: row.directionIcon
            innerTen: row.innerTen === true
            current: row.isCurrent === true
            onTapped: row.list.selectShotAt(row.listRow)
        }
    }

    Component {
        id: tail
        SeriesTotals {
            visible: row.hasTotals === true
            caption: row.list ? row.list.seriesTotalCaption : ""
            decimalSum: row.decimalSumText || ""
            integerSum: row.integerSumText || ""
            innerTenCount: row.innerTenCount || 0
            direction: row.meanDirectionIcon || ""
        }
    }
}
