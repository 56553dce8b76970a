import QtQuick
import Tavik.Ui

// A pop-up list: title bar 56 px, rows 48 px, and the bottom inset. With "iconAndText" a row
// shows its icon and label, with "textOnly" its label centred; the selected label is accent.
FocusScope {
    id: listSheet
    objectName: "listSheet"
    property var sheet
    property string title
    property var items: []
    property string listStyle: "iconAndText"
    property var action

    implicitHeight: App.listSheetHeight(items.length, sheet ? sheet.height : 10000)

    SheetTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: listSheet.title
    }

    ListView {
        id: list
        objectName: "listSheetRows"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
        clip: true
        focus: true
        keyNavigationEnabled: true
        // Vertical even when everything fits, so a pull down past the top drags the sheet.
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        boundsMovement: Flickable.StopAtBounds
        model: listSheet.items
        currentIndex: -1
        Keys.onReturnPressed: if (currentItem) currentItem.activate()
        Keys.onEnterPressed: if (currentItem) currentItem.activate()
        Keys.onSpacePressed: if (currentItem) currentItem.activate()

        delegate: Item {
            id: row
            objectName: "listSheetRow" + index
            required property var modelData
            required property int index
            width: ListView.view.width
            height: 48
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: modelData.label
            Accessible.onPressAction: activate()
            Keys.onReturnPressed: activate()
            Keys.onEnterPressed: activate()
            Keys.onSpacePressed: activate()

            function activate() {
                if (listSheet.action)
                    listSheet.action(listSheet.sheet, modelData, index)
            }

            Rectangle {
                anchors.fill: parent
                color: App.theme.textPrimary
                opacity: rowTap.pressed ? 0.08 : (rowHover.hovered ? 0.04 : 0)
            }
            FocusFrame {
                anchors.fill: parent
                anchors.margins: 2
                visible: row.activeFocus || (row.ListView.isCurrentItem && list.activeFocus)
            }
            SvgIcon {
                id: icon
                visible: listSheet.listStyle === "iconAndText" && source !== ""
                anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
                width: 24; height: 24
                source: row.modelData.icon || ""
                color: row.modelData.selected ? App.theme.accent : App.theme.textPrimary
            }
            PlainText {
                anchors {
                    left: icon.visible ? icon.right : parent.left
                    leftMargin: icon.visible ? 16 : 20
                    right: parent.right; rightMargin: 20
                    verticalCenter: parent.verticalCenter
                }
                horizontalAlignment: listSheet.listStyle === "textOnly" ? Text.AlignHCenter : Text.AlignLeft
                text: row.modelData.label
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.modelData.selected ? App.theme.accent : App.theme.textPrimary
                font: App.theme.baseFont
            }
            HoverHandler { id: rowHover }
            TapHandler {
                id: rowTap
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: row.activate()
            }
        }
    }

    SheetListLink {
        list: list
        sheet: listSheet.sheet
    }
}
