import QtQuick
import Tavik.Ui

// The 56 px bar across the shooting page: the panel button, the shooter label and the title
// (lane and face), which opens the practice menu unless the lane server sets the face.
Rectangle {
    id: bar
    property real panelWidth: 0
    readonly property ShootingPageModel model: App.shooting
    // The label's wanted width is measured apart from the label: the label's own implicit width
    // does not follow its text while its width is bound to the layout worked out from it.
    readonly property var placed: App.headerLayout(width, panelWidth,
        label.text !== "" ? Math.ceil(labelMetrics.advanceWidth) : 0,
        titleText.implicitWidth + (title.tappable ? 28 : 0),
        unsaved.visible ? unsaved.width : 0)
    signal panelToggled()
    signal titleTapped()

    height: 56
    color: App.theme.surface

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: App.theme.fade
    }

    SideBarButton {
        objectName: "panelButton"
        width: 56; height: 56
        accessibleName: qsTr("Shot List")
        onActivated: bar.panelToggled()
        SvgIcon {
            anchors.centerIn: parent
            width: 24; height: 24
            source: "tab-shotlist.svg"
            color: App.theme.textPrimary
        }
    }

    TextMetrics {
        id: labelMetrics
        font: label.font
        text: label.text
    }
    PlainText {
        id: label
        objectName: "shooterLabel"
        x: bar.placed.labelX
        width: bar.placed.labelWidth
        anchors.verticalCenter: parent.verticalCenter
        visible: text !== ""
        text: bar.model ? bar.model.shooterLabel : ""
        elide: Text.ElideRight
        color: App.theme.textSecondary
        font: App.theme.baseFont
    }

    Item {
        id: title
        objectName: "headerTitle"
        x: bar.placed.titleX
        width: bar.placed.titleWidth
        height: parent.height
        activeFocusOnTab: tappable
        readonly property bool tappable: bar.model ? bar.model.headerTitleTappable : false
        Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
        Accessible.name: titleText.text
        Accessible.onPressAction: if (tappable) bar.titleTapped()
        Keys.onReturnPressed: if (tappable) bar.titleTapped()
        Keys.onSpacePressed: if (tappable) bar.titleTapped()

        Row {
            id: titleRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            PlainText {
                id: titleText
                objectName: "headerTitleText"
                width: Math.min(implicitWidth, title.width - (expand.visible ? 28 : 0))
                text: bar.model ? bar.model.headerTitle : ""
                elide: Text.ElideRight
                color: App.theme.textPrimary
                font: App.theme.emphasisFont
            }
            SvgIcon {
                id: expand
                objectName: "headerExpandIcon"
                visible: title.tappable
                anchors.verticalCenter: parent.verticalCenter
                width: 24; height: 24
                source: "expand-down.svg"
                color: App.theme.textPrimary
            }
        }
        FocusFrame {
            anchors.fill: parent
            anchors.margins: 8
            visible: title.activeFocus
        }
        TapHandler {
            enabled: title.tappable
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: bar.titleTapped()
        }
    }

    // While results cannot be written: a lasting mark at the right edge, in the error colour.
    Rectangle {
        id: unsaved
        objectName: "unsavedMark"
        visible: App.unsavedMark !== ""
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        width: unsavedText.implicitWidth + 20
        height: 28
        radius: 14
        color: "transparent"
        border.width: 1
        border.color: App.theme.error
        Accessible.role: Accessible.StaticText
        Accessible.name: App.unsavedText
        PlainText {
            id: unsavedText
            anchors.centerIn: parent
            text: App.unsavedMark
            color: App.theme.error
            font: App.theme.baseFont
        }
    }
}
