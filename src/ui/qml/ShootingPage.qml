import QtQuick
import QtQuick.Controls.Basic
import Tavik.Ui

// The content area. Until the first session exists it shows only a spinner.
FocusScope {
    id: page

    Rectangle {
        anchors.fill: parent
        color: App.theme.surface
    }

    BusyIndicator {
        objectName: "sessionSpinner"
        anchors.centerIn: parent
        running: !App.hasSession
        visible: running
    }

    Component.onCompleted: App.attachShootingPage()
}
