import QtQuick

// Lets a sheet's list drag the sheet: pulling the list down past its top moves the sheet
// down, and letting go closes or settles it as a drag of the sheet itself would.
QtObject {
    id: link
    property Flickable list
    property var sheet

    property Connections watcher: Connections {
        target: link.list
        function onVerticalOvershootChanged() {
            if (link.sheet && link.list.dragging && link.list.verticalOvershoot < 0)
                // A list dragged past its bounds moves half as far as the pointer.
                link.sheet.dragOffset = -2 * link.list.verticalOvershoot
        }
        function onDraggingChanged() {
            if (link.sheet && !link.list.dragging && link.sheet.dragOffset > 0)
                link.sheet.releaseDrag(-link.list.verticalVelocity)
        }
    }
}
