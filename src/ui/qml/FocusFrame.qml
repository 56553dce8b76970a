import QtQuick
import Tavik.Ui

// The keyboard focus mark of buttons and rows.
Rectangle {
    color: "transparent"
    border.color: App.theme.accent
    border.width: 2
    radius: 6
}
