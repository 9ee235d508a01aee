import QtQuick

// A text the user can select and copy but not change (read-only: no cut or
// paste). lineHeight spreads the line like a line-height factor would.
TextEdit {
    property real lineHeight: 1.0
    readOnly: true
    selectByMouse: true
    activeFocusOnPress: true
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.NoWrap
    color: "black"
    height: Math.ceil(contentHeight * lineHeight)
    verticalAlignment: TextEdit.AlignVCenter
}
