import QtQuick
import Tavik.Ui

// The match summary docked to the bottom of the shot list. It rests at S0 (hidden, only while
// sighting), S1 (one line), S2 (with the column header and the totals row) or S3 (with a small
// target of every match shot and the time the match has taken); drag its top to move between
// them.
Rectangle {
    id: summary
    property ShotListModel list
    property real bodyHeight: 0
    // A tap on the small target of the match: its group figures.
    signal groupRequested()
    readonly property bool isMatch: list ? list.isMatch : false
    // Passing isMatch makes the rests follow the match start: S0 is offered only while sighting.
    readonly property var rests: list ? list.summaryRests(isMatch, 0, bodyHeight)
                                      : ({ lowest: 0, s1: 0, s2: 0, s3: 0 })
    readonly property real s1: rests.s1
    readonly property real s2: rests.s2
    readonly property real s3: rests.s3
    property real shownHeight: isMatch ? s1 : 0

    height: shownHeight
    visible: height > 0
    color: App.theme.surface
    clip: true

    // 0 at S1 or below, 1 from S2 up: how much of the S2 part shows.
    function part(from, to) {
        return Math.max(0, Math.min(1, (height - from) / Math.max(1, to - from)))
    }

    onIsMatchChanged: {
        settle.to = isMatch ? s1 : 0
        settle.restart()
    }
    NumberAnimation {
        id: settle
        target: summary
        property: "shownHeight"
        duration: 250
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.25, 0.46, 0.45, 0.94, 1.0, 1.0]
    }

    // A tap anywhere on the summary stays on it: the shot rows under it never see it (a tap
    // handler cannot take a tap over from another one), while a drag of the grip still can.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: App.theme.fade
    }

    // The grip: drag to move between the rests; let go to settle on the nearest.
    Item {
        objectName: "matchSummaryGrip"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        property real startHeight: 0
        DragHandler {
            target: null
            xAxis.enabled: false
            onActiveChanged: {
                if (active) {
                    settle.stop()
                    parent.startHeight = summary.shownHeight
                } else {
                    settle.to = summary.list.nearestSummaryRest(summary.isMatch, 0, summary.bodyHeight,
                                                                summary.shownHeight)
                    settle.restart()
                }
            }
            onTranslationChanged: {
                summary.shownHeight = Math.max(summary.rests.lowest,
                                               Math.min(summary.s3, parent.startHeight - translation.y))
            }
        }
    }

    // The one line: caption and totals at the left, the counts at the right. When the line is
    // too narrow for all of it, the "Shots: " label gives way to the shots icon.
    PlainText {
        id: caption
        objectName: "matchSummaryCaption"
        x: 20
        y: 18
        text: summary.list ? summary.list.matchTotalCaption : ""
        color: App.theme.textPrimary
        font: App.theme.emphasisFont
    }
    PlainText {
        id: totalsLine
        objectName: "matchSummaryLine"
        anchors { left: caption.right; leftMargin: 10; baseline: caption.baseline }
        opacity: 1 - summary.part(summary.s1, summary.s2)
        text: summary.list ? summary.list.matchDecimalSumText + " / " + summary.list.matchIntegerSumText : ""
        color: App.theme.accent
        font: App.theme.emphasisFont
    }
    TextMetrics {
        id: fullShots
        font: App.theme.baseFont
        text: (summary.list ? summary.list.shotCountLabel : "") + (summary.list ? summary.list.matchShotCount : 0)
    }
    Row {
        id: counts
        objectName: "matchSummaryCounts"
        anchors { right: parent.right; rightMargin: 20; baseline: caption.baseline }
        spacing: 10
        readonly property real seriesWidth: seriesCount.visible ? seriesCount.implicitWidth + spacing : 0
        readonly property bool narrow: 20 + caption.implicitWidth + 10
            + (totalsLine.opacity > 0 ? totalsLine.implicitWidth : 0) + 16
            + seriesWidth + fullShots.advanceWidth + 20 > summary.width
        PlainText {
            id: seriesCount
            visible: summary.height > summary.s1 + 1
            text: (summary.list ? summary.list.seriesCountLabel : "") + (summary.list ? summary.list.matchSeriesCount : 0)
            color: App.theme.textSecondary
            font: App.theme.baseFont
        }
        SvgIcon {
            objectName: "matchSummaryShotsIcon"
            visible: counts.narrow
            anchors.verticalCenter: shotCount.verticalCenter
            width: 18; height: 18
            source: "shots-small.svg"
            color: App.theme.textSecondary
        }
        PlainText {
            id: shotCount
            objectName: "matchSummaryShots"
            text: counts.narrow ? String(summary.list ? summary.list.matchShotCount : 0) : fullShots.text
            color: App.theme.textSecondary
            font: App.theme.baseFont
        }
    }

    ColumnHeaderRow {
        y: 56
        width: summary.width
        showNumber: false
        opacity: summary.part(summary.s1, summary.s2)
    }
    SeriesTotals {
        y: 96
        width: summary.width
        height: 37
        showCaption: false
        opacity: summary.part(summary.s1, summary.s2)
        decimalSum: summary.list ? summary.list.matchDecimalSumText : ""
        integerSum: summary.list ? summary.list.matchIntegerSumText : ""
        innerTenCount: summary.list ? summary.list.matchInnerTenCount : 0
        direction: summary.list ? summary.list.matchMeanDirectionIcon : ""
    }
    // The small target of the match between two strong lines.
    Rectangle {
        objectName: "matchCardTopLine"
        anchors { left: parent.left; right: parent.right }
        y: 135
        height: 1
        color: App.theme.strongDivider
        opacity: matchCard.opacity
    }
    Rectangle {
        objectName: "matchCardBottomLine"
        anchors { left: parent.left; right: parent.right }
        y: matchCard.y + matchCard.height + 3
        height: 1
        color: App.theme.strongDivider
        opacity: matchCard.opacity
        visible: y < summary.height
    }
    SmallTargetButton {
        id: matchCard
        objectName: "matchCard"
        y: 139
        anchors.horizontalCenter: parent.horizontalCenter
        opacity: summary.part(summary.s2, summary.s3)
        visible: opacity > 0
        list: summary.list
        seriesIndex: -1
        revision: summary.list ? [summary.list.matchShotCount, summary.list.currentRow] : []
        accessibleName: summary.list ? summary.list.matchTotalCaption : ""
        onActivated: summary.groupRequested()
    }
    // The match time in the band's corner beside the small target, clear of its rings: the
    // rest keeps the height of the small target alone.
    Column {
        objectName: "matchTime"
        x: 12
        y: matchCard.y + 2
        width: matchCard.x - x
        opacity: matchCard.opacity
        visible: matchCard.visible && matchTimeValue.text !== ""
        PlainText {
            width: parent.width
            wrapMode: Text.WordWrap
            text: summary.list ? summary.list.matchTimeLabel : ""
            color: App.theme.textSecondary
            font.family: App.theme.baseFont.family
            font.pixelSize: App.theme.baseFont.pixelSize - 3
        }
        PlainText {
            id: matchTimeValue
            objectName: "matchTimeValue"
            text: summary.list ? summary.list.matchTimeText : ""
            color: App.theme.textPrimary
            font: App.theme.baseFont
        }
    }
}
