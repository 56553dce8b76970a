import QtQuick

// Every text of the window: plain text, whatever it holds. Names, serials and models come from
// the network, and Qt's automatic format would read markup in them (and fetch the address of an
// image tag).
Text {
    textFormat: Text.PlainText
}
