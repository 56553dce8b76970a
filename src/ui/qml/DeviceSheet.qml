import QtQuick
import QtQuick.Controls.Basic
import Tavik.Ui

// The current device and its connection state, and the way to another device.
FocusScope {
    id: deviceSheet
    objectName: "deviceSheet"
    property var sheet
    readonly property DeviceSheetModel model: App.newDeviceSheet(deviceSheet)

    implicitHeight: titleBar.height + Math.max(column.implicitHeight, 120) + 24

    SheetTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: deviceSheet.model.title
    }

    BusyIndicator {
        objectName: "deviceSheetProgress"
        anchors { horizontalCenter: parent.horizontalCenter; top: titleBar.bottom; topMargin: 36 }
        running: !deviceSheet.model.hasDevice
        visible: running
        palette.dark: App.theme.accent
    }

    Flickable {
        id: flick
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
        visible: deviceSheet.model.hasDevice
        contentHeight: column.implicitHeight + 24
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        boundsMovement: Flickable.StopAtBounds

        Column {
            id: column
            width: flick.width

            Repeater {
                model: deviceSheet.model.lines
                delegate: Column {
                    id: line
                    required property var modelData
                    width: column.width
                    SectionCaption {
                        visible: line.modelData.heading
                        text: line.modelData.label
                    }
                    SettingsRow {
                        objectName: "deviceInfoRow"
                        visible: !line.modelData.heading
                        tappable: false
                        title: line.modelData.label
                        value: line.modelData.value
                    }
                }
            }

            SettingsRow {
                objectName: "searchNewTargetRow"
                focus: true
                title: deviceSheet.model.searchText
                value: ""
                onActivated: {
                    deviceSheet.model.searchForNewTarget()
                    // Hands over to the device search sheet once this one has closed.
                    deviceSheet.sheet.close(function (context) { context.window.openDeviceSearch() })
                }
            }
        }
    }

    SheetListLink {
        list: flick
        sheet: deviceSheet.sheet
    }
}
