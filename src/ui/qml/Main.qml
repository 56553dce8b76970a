import QtQuick
import QtQuick.Window
import Tavik.Ui

Window {
    id: window
    objectName: "mainWindow"
    title: App.title
    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 420
    color: App.theme.surface

    MainWindow {
        anchors.fill: parent
    }
}
