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
    // Widest the row may be: a longer caption wraps (three lines at most) and
    // shrinks (to 11 px at least) before the row grows past it.
    property real maxWidth: 100000
    readonly property real minimumCaptionWidth: 56
    // A caption that only repeats what stands beside the field: left out
    // where the owner says so (by the line's width, the same in every language).
    property bool captionOptional: false
    property bool optionalCaptionShown: true
    readonly property real captionWidth: Math.ceil(Math.max(metrics.advanceWidth, metrics.boundingRect.width)) + 1
    readonly property real captionRoom: maxWidth - spacing - boxWidth
    readonly property bool showsCaption: label.length > 0 && (!captionOptional || optionalCaptionShown)
    // The narrowest the row can be without being scaled down.
    readonly property real minimumWidth: boxWidth + (showsCaption ? spacing + minimumCaptionWidth : 0)
    readonly property TextField textField: field

    objectName: "numberFieldRow:" + controlId
    spacing: 4

    onTextChanged: if (field.text !== row.text) field.text = row.text

    // The caption's one-line width (a wrapping text's own width follows its width).
    TextMetrics {
        id: metrics
        font.pixelSize: row.pixelSize
        text: row.label
    }

    // On the line of the typed text, above the field's underline; centred on
    // the field once it wraps.
    Label {
        id: caption
        objectName: row.controlId + ":caption"
        visible: row.showsCaption
        width: Math.max(row.minimumCaptionWidth, Math.min(row.captionWidth, row.captionRoom))
        height: row.boxHeight
        y: lineCount > 1 ? (row.height - height) / 2 : field.y + field.baselineOffset - baselineOffset
        verticalAlignment: Text.AlignVCenter
        text: row.label
        color: "black"
        font.pixelSize: row.pixelSize
        wrapMode: Text.WordWrap
        maximumLineCount: 3
        fontSizeMode: Text.Fit
        minimumPixelSize: 11
        elide: Text.ElideRight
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
