import QtQuick
import Tavik.Ui

// How a face went across its recorded sessions: the average of each session's match shots by
// date, and the chosen session's match shots by ring. A tap on a point, or Left and Right while
// the plot has the focus, chooses another session.
FocusScope {
    id: progress
    objectName: "progressSheet"
    property var sheet
    // Set in this order by the sheet: the session opened, then the list it came from.
    property RecordedSessionModel session
    property RecordedSessionsModel recordedSessions
    readonly property SessionProgressModel model: session && recordedSessions
                                                  ? recordedSessions.newProgress(session, progress)
                                                  : null

    implicitHeight: titleBar.height + face.height + busy.anchors.topMargin + busy.height
                    + content.anchors.topMargin + content.implicitHeight + 24

    SheetTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: progress.model ? progress.model.title : ""
    }
    PlainText {
        id: face
        objectName: "progressFace"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; leftMargin: 20; rightMargin: 20 }
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: progress.model ? progress.model.faceName : ""
        color: App.theme.textSecondary
        font: App.theme.baseFont
    }
    BusyLine {
        id: busy
        anchors { left: parent.left; right: parent.right; top: face.bottom; topMargin: 8 }
        model: progress.model
    }

    Column {
        id: content
        anchors { left: parent.left; right: parent.right; top: busy.bottom; topMargin: 8 }
        spacing: 8

        PlainText {
            objectName: "progressEmpty"
            x: 20
            width: content.width - 40
            visible: text !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: progress.model ? progress.model.emptyText : ""
            color: App.theme.textSecondary
            font: App.theme.baseFont
        }

        Item {
            objectName: "progressCharts"
            width: content.width
            height: charts.implicitHeight
            visible: progress.model !== null && progress.model.count > 0
            // The plot takes the keys once there is something to choose.
            onVisibleChanged: if (visible) plot.forceActiveFocus()
            Column {
                id: charts
                width: parent.width
                spacing: 8

                PlainText {
                    x: 20
                    width: charts.width - 40
                    elide: Text.ElideRight
                    text: progress.model ? progress.model.valueCaption : ""
                    color: App.theme.textSecondary
                    font.family: App.theme.baseFont.family
                    font.pixelSize: App.theme.baseFont.pixelSize - 2
                }
                Item {
                    x: 12
                    width: charts.width - 24
                    height: 180
                    ProgressPlot {
                        id: plot
                        objectName: "progressPlot"
                        anchors.fill: parent
                        focus: true
                        activeFocusOnTab: true
                        theme: App.theme
                        model: progress.model
                        Accessible.role: Accessible.Chart
                        Accessible.name: progress.model ? progress.model.currentText : ""
                        Keys.onLeftPressed: progress.model.selectPrevious()
                        Keys.onRightPressed: progress.model.selectNext()
                        TapHandler {
                            onTapped: function (point) {
                                plot.forceActiveFocus()
                                progress.model.select(plot.pointAt(point.position))
                            }
                        }
                    }
                    FocusFrame {
                        anchors.fill: parent
                        anchors.margins: -4
                        visible: plot.activeFocus
                    }
                }
                PlainText {
                    objectName: "progressCurrent"
                    x: 20
                    width: charts.width - 40
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: progress.model ? progress.model.currentText : ""
                    color: App.theme.textPrimary
                    font: App.theme.baseFont
                }
                PlainText {
                    objectName: "progressOmitted"
                    x: 20
                    width: charts.width - 40
                    visible: text !== ""
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: progress.model ? progress.model.omittedText : ""
                    color: App.theme.textSecondary
                    font.family: App.theme.baseFont.family
                    font.pixelSize: App.theme.baseFont.pixelSize - 2
                }
                Rectangle {
                    width: charts.width
                    height: 1
                    color: App.theme.fade
                }
                PlainText {
                    x: 20
                    width: charts.width - 40
                    elide: Text.ElideRight
                    text: progress.model ? progress.model.ringCaption : ""
                    color: App.theme.textSecondary
                    font.family: App.theme.baseFont.family
                    font.pixelSize: App.theme.baseFont.pixelSize - 2
                }
                RingBars {
                    objectName: "ringBars"
                    x: 16
                    width: charts.width - 32
                    height: 130
                    theme: App.theme
                    model: progress.model
                }
                PlainText {
                    objectName: "progressRings"
                    x: 20
                    width: charts.width - 40
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: progress.model ? progress.model.ringsText : ""
                    color: App.theme.textPrimary
                    font: App.theme.baseFont
                }
            }
        }
    }
}
