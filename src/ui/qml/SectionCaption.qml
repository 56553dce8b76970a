import QtQuick
import Tavik.Ui

// A section caption of the settings sheet, in capitals.
PlainText {
    x: 20
    width: parent ? parent.width - 40 : implicitWidth
    height: 44
    topPadding: 16
    verticalAlignment: Text.AlignVCenter
    font.family: App.theme.baseFont.family
    font.pixelSize: 13
    font.letterSpacing: 1.0
    font.capitalization: Font.AllUppercase
    color: App.theme.textSecondary
    elide: Text.ElideRight
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
