import QtQuick
import Tavik.Ui

// The 280 px shot-list panel at the left of the shooting page: the title bar with the collapse
// button, the series blocks, and the match summary docked over the bottom of the list.
Item {
    id: panel
    readonly property real fullWidth: 280
    property bool panelOpen: true
    // The panel's current width P: 0 closed, 280 open.
    property real openWidth: fullWidth
    readonly property ShotListModel list: App.shotList
    signal groupRequested(int seriesIndex)

    width: openWidth
    visible: openWidth > 0
    clip: true

    function toggle() {
        slide.to = panelOpen ? 0 : fullWidth
        slide.restart()
    }

    NumberAnimation {
        id: slide
        target: panel
        property: "openWidth"
        duration: 300
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.42, 0.0, 0.58, 1.0, 1.0, 1.0]
        onFinished: panel.panelOpen = !panel.panelOpen
    }

    // The panel slides in from the left: its content keeps its width.
    Rectangle {
        id: frame
        width: panel.fullWidth
        height: panel.height
        x: panel.openWidth - panel.fullWidth
        color: App.theme.surface

        Rectangle {
            anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
            width: 1
            z: 10
            color: App.theme.fade
        }

        Item {
            id: titleBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 56
            Rectangle { anchors.fill: parent; color: App.theme.surface }
            // A tap on the title bar stays on it: the header's panel button lies underneath (a
            // tap handler cannot take a tap over from another one).
            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds }
            PlainText {
                objectName: "shotListTitle"
                anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
                text: panel.list ? panel.list.title : ""
                color: App.theme.textPrimary
                font: App.theme.emphasisFont
            }
            SideBarButton {
                objectName: "collapseButton"
                anchors.right: parent.right
                width: 56; height: 56
                accessibleName: qsTr("Hide the shot list")
                onActivated: panel.toggle()
                SvgIcon {
                    anchors.centerIn: parent
                    width: 24; height: 24
                    source: "panel-move-left.svg"
                    color: App.theme.textSecondary
                }
            }
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 1
                color: App.theme.fade
            }
        }

        ShotListBody {
            id: body
            objectName: "shotListBody"
            anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
            list: panel.list
            onGroupRequested: function (seriesIndex) { panel.groupRequested(seriesIndex) }
        }
    }
}
