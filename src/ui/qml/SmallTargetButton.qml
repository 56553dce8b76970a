import QtQuick
import Tavik.Ui

// A 160 px small target that opens its group figures: a tap, or Return or Space while it has
// the keyboard focus, and the press action of a screen reader.
TargetCard {
    id: card
    property string accessibleName
    signal activated()

    width: 160
    height: 160
    theme: App.theme
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: qsTr("Group figures")
    Accessible.onPressAction: activated()
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()
    Keys.onSpacePressed: activated()

    FocusFrame {
        anchors.fill: parent
        anchors.margins: -2
        visible: card.activeFocus
    }
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: card.activated()
    }
}
