import QtQuick
import Tavik.Ui

// Language, theme, shot display and version. Each choice goes to its holder at once.
FocusScope {
    id: settings
    objectName: "settingsSheet"
    property var sheet
    readonly property var model: App.settings

    implicitHeight: titleBar.height + column.implicitHeight + 24

    SheetTitleBar {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: qsTr("Settings")
    }

    Flickable {
        id: flick
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
        contentHeight: column.implicitHeight + 24
        clip: true
        // Vertical even when everything fits, so a pull down past the top drags the sheet.
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        boundsMovement: Flickable.StopAtBounds

        Column {
            id: column
            width: flick.width

            SettingsRow {
                objectName: "languageRow"
                focus: true
                title: qsTr("Language")
                value: settings.model.languageName
                onActivated: settings.sheet.host.openList(qsTr("Language"),
                    settings.model.languageItems, "textOnly",
                    function (sheet, item) {
                        settings.model.chooseLanguage(item.value)
                        sheet.close(true)
                    })
            }

            SectionCaption { text: qsTr("Interface") }

            PlainText {
                x: 20
                height: 32
                verticalAlignment: Text.AlignVCenter
                text: qsTr("Theme")
                color: App.theme.textPrimary
                font: App.theme.baseFont
            }

            Row {
                x: 20
                spacing: 12
                bottomPadding: 8
                ThemeTile {
                    objectName: "darkThemeTile"
                    width: (column.width - 52) / 2
                    label: qsTr("Dark")
                    icon: "dark.svg"
                    current: settings.model.darkTheme
                    onActivated: settings.model.chooseTheme(true)
                }
                ThemeTile {
                    objectName: "lightThemeTile"
                    width: (column.width - 52) / 2
                    label: qsTr("Light")
                    icon: "light.svg"
                    current: !settings.model.darkTheme
                    onActivated: settings.model.chooseTheme(false)
                }
            }

            SectionCaption { text: qsTr("Shot Display") }

            SettingsRow {
                objectName: "shotDisplayRow"
                title: qsTr("Display")
                value: settings.model.shotDisplayName
                onActivated: settings.sheet.host.openList(qsTr("Shot Display"),
                    settings.model.shotDisplayItems, "textOnly",
                    function (sheet, item) {
                        settings.model.chooseShotDisplay(item.value)
                        sheet.close(true)
                    })
            }

            SectionCaption { text: qsTr("Results") }

            SettingsRow {
                objectName: "resultsRow"
                title: qsTr("Recorded Sessions")
                value: ""
                onActivated: settings.sheet.host.open(recordedSessionsSheet, {}, {})
            }

            SectionCaption { text: qsTr("About") }

            SettingsRow {
                objectName: "versionRow"
                title: qsTr("Version")
                value: settings.model.version
                tappable: false
            }
        }
    }

    SheetListLink {
        list: flick
        sheet: settings.sheet
    }

    Component {
        id: recordedSessionsSheet
        RecordedSessionsSheet {}
    }
}
