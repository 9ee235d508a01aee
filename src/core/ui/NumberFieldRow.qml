import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// A label and a text field for a whole or decimal number. Every edit goes to
// PageController.applyControl, whose input rule answers with the text the
// field must show (a refused character is dropped where it was typed, the
// cursor staying put); the stored text comes back from the model, which only
// replaces the field's text when it differs (a build record), so typing keeps
// its cursor across rebuilds.
Row {
    id: row
    property string controlId
    property string label
    property string text
    property bool decimal: false
    property real pixelSize: 15
    property real boxWidth: 100
    property real boxHeight: 50
    readonly property TextField textField: field

    objectName: "numberFieldRow:" + controlId
    spacing: 4

    onTextChanged: if (field.text !== row.text) field.text = row.text

    // On the line of the typed text, above the field's underline.
    Label {
        visible: row.label.length > 0
        anchors.baseline: field.baseline
        text: row.label
        color: "black"
        font.pixelSize: row.pixelSize
    }

    TextField {
        id: field
        objectName: row.controlId
        width: row.boxWidth
        height: row.boxHeight
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: row.pixelSize
        selectByMouse: true
        inputMethodHints: row.decimal ? Qt.ImhFormattedNumbersOnly : Qt.ImhDigitsOnly
        Component.onCompleted: text = row.text
        onTextEdited: {
            const typed = text
            const shown = PageController.applyControl(row.controlId, typed)
            if (typeof shown !== "string" || shown === typed)
                return
            const cursor = Math.max(0, Math.min(shown.length, cursorPosition - (typed.length - shown.length)))
            text = shown
            cursorPosition = cursor
        }
    }
}
