import QtQuick
import Tavik.Ui

// Language, theme, shot display, the live view and version. Each choice goes to its holder at once.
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

            SectionCaption {
                visible: settings.model.liveViewAvailable
                text: qsTr("Live View")
            }

            SwitchRow {
                objectName: "liveViewRow"
                visible: settings.model.liveViewAvailable
                title: qsTr("Show this lane in browsers")
                checked: settings.model.liveViewOn
                onToggled: settings.model.toggleLiveView()
            }

            Column {
                id: liveView
                visible: settings.model.liveViewAvailable
                x: 20
                width: column.width - 40
                spacing: 8
                bottomPadding: 8

                ClickValueField {
                    id: portField
                    objectName: "liveViewPort"
                    width: 160
                    label: qsTr("Port")
                    text: settings.model.liveViewPort
                    onAccepted: {
                        settings.model.chooseLiveViewPort(text)
                        if (settings.model.liveViewMessage === "")
                            text = Qt.binding(function () { return settings.model.liveViewPort })
                    }
                }
                PlainText {
                    objectName: "liveViewMessage"
                    visible: text !== ""
                    width: parent.width
                    text: settings.model.liveViewMessage
                    wrapMode: Text.Wrap
                    color: App.theme.error
                    font: App.theme.baseFont
                }
                PlainText {
                    visible: settings.model.liveViewOn
                    width: parent.width
                    text: qsTr("Open this address in a browser on the range network, or scan the code:")
                    wrapMode: Text.Wrap
                    color: App.theme.textSecondary
                    font: App.theme.baseFont
                }
                TextEdit {
                    objectName: "liveViewAddress"
                    visible: settings.model.liveViewOn
                    width: parent.width
                    text: settings.model.liveViewAddress
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    color: App.theme.textPrimary
                    selectionColor: App.theme.accent
                    font: App.theme.baseFont
                }
                QrCodeItem {
                    objectName: "liveViewQr"
                    visible: settings.model.liveViewOn
                    width: 200
                    height: 200
                    text: settings.model.liveViewAddress
                }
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
