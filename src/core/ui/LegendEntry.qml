import QtQuick
import Lumivane

// A legend row: a 10 x 10 square of the colour, then the label above the value.
Row {
    id: entry
    property color colour: "black"
    property string label
    property string value
    spacing: 2

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        height: 10
        color: entry.colour
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        SelectableText {
            text: entry.label
            font.pixelSize: 10
            lineHeight: 1.1
        }
        SelectableText {
            text: entry.value
            font.pixelSize: 10
            lineHeight: 1.1
        }
    }
}
