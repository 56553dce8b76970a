import QtQuick
import Tavik.Ui

// One modal bottom sheet: the scrim over the window and the panel at the bottom edge, at most
// 375 px wide and as high as its content within the window less 50 px (or the given maximum).
// Dragging it down, or dragging its list down past the list's top, closes it.
FocusScope {
    id: sheet
    anchors.fill: parent
    objectName: "sheet"

    property Component content
    property var contentProperties: ({})
    property real maxHeight: -1
    property var host
    readonly property Item contentItem: loader.item
    readonly property real heightLimit: App.sheetHeightLimit(height, maxHeight)
    readonly property alias panel: panel

    // 0 closed, 1 open; the drag moves the panel down by dragOffset.
    property real openness: 0
    property real dragOffset: 0
    property bool closing: false
    property var result
    signal finished(var result)

    Keys.onEscapePressed: close(undefined)

    // Closes the sheet with a value for the control that opened it.
    function close(value) {
        if (closing)
            return
        closing = true
        result = value
        openAnimation.stop()
        closeAnimation.start()
    }

    // The user let go of a drag: far or fast enough closes, otherwise the sheet settles back.
    function releaseDrag(velocity) {
        if (dragOffset > panel.height * 0.3 || (velocity || 0) > 800)
            close(undefined)
        else
            settle.start()
    }

    Rectangle {
        objectName: "scrim"
        anchors.fill: parent
        color: App.theme.scrim
        opacity: sheet.openness
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.close(undefined)
        }
    }

    Rectangle {
        id: panel
        objectName: "sheetPanel"
        width: App.sheetWidth(sheet.width)
        height: Math.min(loader.item ? loader.item.implicitHeight : 0, sheet.heightLimit)
        x: (sheet.width - width) / 2
        y: sheet.height - height * sheet.openness + sheet.dragOffset
        color: App.theme.surface
        radius: 16
        // Square corners at the bottom edge.
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: parent.radius
            color: parent.color
        }
        // Presses on the panel stay on it and never reach the scrim.
        MouseArea {
            anchors.fill: parent
        }


        Loader {
            id: loader
            anchors.fill: parent
            focus: true
            sourceComponent: sheet.content
            onLoaded: {
                for (const key in sheet.contentProperties)
                    item[key] = sheet.contentProperties[key]
                // Every sheet content has a `sheet` property: the sheet that holds it.
                item.sheet = sheet
            }
        }

        // The handle and title strip drags the sheet; below it the content's own list drags it
        // once pulled past its top (so a long list still scrolls).
        Item {
            objectName: "sheetGrip"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 56
            DragHandler {
                target: null
                xAxis.enabled: false
                onTranslationChanged: sheet.dragOffset = Math.max(0, translation.y)
                onActiveChanged: if (!active) sheet.releaseDrag(centroid.velocity.y)
            }
        }
    }

    NumberAnimation on openness {
        id: openAnimation
        from: 0; to: 1; duration: 250; easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: closeAnimation
        target: sheet; property: "openness"; to: 0; duration: 200; easing.type: Easing.InCubic
        onFinished: sheet.finished(sheet.result)
    }
    NumberAnimation {
        id: settle
        target: sheet; property: "dragOffset"; to: 0; duration: 150; easing.type: Easing.OutCubic
    }
}
