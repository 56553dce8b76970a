import QtQuick
import Tavik.Ui

// The theme's panel shadows along the right edge of a panel: each a soft line of its colour,
// offset and blur (no shader effects, so it draws with every scene graph).
Item {
    id: shadow
    property var shadows: []

    Repeater {
        model: shadow.shadows
        Rectangle {
            required property var modelData
            x: shadow.width + modelData.x
            y: modelData.y
            width: Math.max(1, modelData.blur + 1)
            height: shadow.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: modelData.color }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
}
