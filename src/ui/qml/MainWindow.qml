import QtQuick
import Tavik.Ui

// The side bar at the left, the shooting page in the rest, sheets and notifications over both.
FocusScope {
    id: root
    objectName: "mainWindowContent"
    focus: true

    // What a sheet's hand-over action gets: the way to open the next sheet.
    readonly property var context: ({ sheets: sheets, window: root })

    SideBar {
        id: sideBar
        objectName: "sideBar"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        z: 1
        // Under an open sheet nothing behind it takes the keyboard or a tap.
        enabled: !sheets.active
        onDeviceTabTapped: root.openDevice()
        onSettingsTabTapped: sheets.open(settingsSheet, {}, { })
    }

    ShootingPage {
        id: page
        objectName: "shootingPage"
        anchors { left: sideBar.right; right: parent.right; top: parent.top; bottom: parent.bottom }
        focus: !sheets.active
        enabled: !sheets.active
        sheets: sheets
    }

    SheetHost {
        id: sheets
        objectName: "sheetHost"
        anchors.fill: parent
        z: 10
        onLastClosed: page.forceActiveFocus()
    }

    NotificationBar {
        objectName: "notificationBar"
        z: 20
    }

    function openDevice() {
        if (App.sideBar.tapDevice() === "search") {
            openSearchSheet()
        } else {
            sheets.open(deviceSheet, {}, {
                onClosed: function (result) {
                    // The device sheet hands over to another sheet by closing with an action.
                    if (typeof result === "function")
                        result(root.context)
                }
            })
        }
    }

    // The device sheet's hand-over: the search starts, then its sheet opens.
    function openDeviceSearch() {
        App.sideBar.startDeviceSearch()
        openSearchSheet()
    }

    function openSearchSheet() {
        sheets.open(deviceSearchSheet, {}, {
            onClosed: function () { App.sideBar.deviceSearchClosed() }
        })
    }

    Component {
        id: settingsSheet
        SettingsSheet {}
    }
    Component {
        id: deviceSearchSheet
        DeviceSearchSheet {}
    }
    Component {
        id: deviceSheet
        DeviceSheet {}
    }
}
