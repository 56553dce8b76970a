import QtQuick
import Tavik.Ui

// A series block's title row: "Sighting" or "Series N".
Rectangle {
    property string label
    height: 40
    color: App.theme.seriesHeader
    PlainText {
        objectName: "seriesTitle"
        anchors { left: parent.left; leftMargin: 20; right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
        text: parent.label
        elide: Text.ElideRight
        color: App.theme.textPrimary
        font: App.theme.emphasisFont
    }
}
