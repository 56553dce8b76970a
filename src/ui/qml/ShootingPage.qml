import QtQuick
import QtQuick.Controls.Basic
import Tavik.Ui

// The main page: the header bar, the shot-list panel at the left and the target area with the
// face, the corner panes, the sighting marker and the start-match button. Until the first
// session exists it shows only a spinner.
FocusScope {
    id: page
    property var sheets
    readonly property ShootingPageModel model: App.shooting
    readonly property bool hasSession: model !== null && model.hasSession

    Rectangle {
        anchors.fill: parent
        color: App.theme.surface
    }

    BusyIndicator {
        objectName: "sessionSpinner"
        anchors.centerIn: parent
        running: !page.hasSession
        visible: running
    }

    Item {
        id: content
        anchors.fill: parent
        visible: page.hasSession

        ShotListPanel {
            id: panel
            objectName: "shotListPanel"
            onGroupRequested: function (seriesIndex) {
                page.sheets.open(groupSheet, { figures: App.shotList.groupFigures(seriesIndex), list: App.shotList }, {})
            }
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
            // Over the header: the open panel covers the header's panel button, and its own
            // collapse button closes it.
            z: 3
        }

        // The light theme shades the open panel's edge; the dark one lifts it with shadows.
        Rectangle {
            objectName: "shotListFade"
            visible: App.theme.useFade && panel.visible
            anchors { top: parent.top; bottom: parent.bottom; left: panel.right }
            width: 12
            z: 3
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: App.theme.fade }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        PanelShadow {
            objectName: "shotListShadow"
            visible: panel.visible
            anchors { top: parent.top; bottom: parent.bottom; left: panel.left; right: panel.right }
            z: 3
            shadows: App.theme.panelShadows
        }

        HeaderBar {
            id: header
            objectName: "headerBar"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            panelWidth: panel.width
            z: 2
            onPanelToggled: panel.toggle()
            onTitleTapped: page.openPracticeMenu()
        }

        Item {
            id: targetArea
            objectName: "targetArea"
            anchors { left: panel.right; right: parent.right; top: header.bottom; bottom: parent.bottom }
            clip: true

            TargetView {
                id: view
                objectName: "targetView"
                anchors.fill: parent
                page: page.model
                theme: App.theme
                // The page's own colour: the face item covers its area whole.
                fillColor: App.theme.surface
                sightingMarker: page.model ? page.model.sightingMarkerVisible : false

                PinchHandler {
                    target: null
                    onActiveChanged: if (active) view.beginPinch(); else view.endPinch()
                    onActiveScaleChanged: view.updatePinch(activeScale, centroid.position)
                }
            }

            Column {
                objectName: "cornerPanes"
                anchors { left: parent.left; top: parent.top; margins: 16 }
                spacing: 8
                CornerPane {
                    objectName: "scorePane"
                    pane: page.model ? page.model.scorePane : null
                    large: true
                }
                CornerPane {
                    objectName: "seriesPane"
                    pane: page.model ? page.model.seriesPane : null
                }
                CornerPane {
                    objectName: "matchPane"
                    pane: page.model ? page.model.matchPane : null
                }
            }

            StartMatchButton {
                objectName: "startMatchButton"
                anchors { right: parent.right; bottom: parent.bottom; margins: 24 }
                visible: page.model ? page.model.startMatchVisible : false
                text: page.model ? page.model.startMatchText : ""
                onActivated: page.model.startMatch()
            }
        }
    }

    Keys.onPressed: function (event) {
        if (page.model && page.model.handleKey(event.key))
            event.accepted = true
    }

    // The practice menu: restart, or hand over to the exercise sheet.
    function openPracticeMenu() {
        const m = page.model
        sheets.openList(m.practiceMenuTitle, m.practiceMenuItems(), "iconAndText", function (sheet, item, index) {
            if (m.choosePracticeEntry(index) === ShootingPageModel.OpenExercises)
                sheet.close(function (context) { page.openExercises() })
            else
                sheet.close(true)
        }, {
            onClosed: function (result) {
                if (typeof result === "function")
                    result(page)
            }
        })
    }

    function openExercises() {
        const m = page.model
        sheets.openList(m.exerciseText, m.exerciseItems(), "textOnly", function (sheet, item) {
            m.selectExercise(item.value)
            sheet.close(true)
        })
    }

    Component.onCompleted: App.attachShootingPage()

    Component {
        id: groupSheet
        GroupSheet {}
    }
}
