import QtQuick
import QtQuick.Controls
import Lumivane

// One block of the reactions panel: the label line, then per value line the
// caption and value, and a bar of unscaled length.
Column {
    id: view
    property string blockKey
    property string label
    property bool scrolls: false
    property var lines

    width: parent ? parent.width : 0

    Flickable {
        id: labelScroller
        width: view.width
        height: labelText.height
        contentWidth: Math.max(width, labelText.width)
        contentHeight: labelText.height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: view.scrolls && labelText.width > width
        clip: view.scrolls
        SelectableText {
            id: labelText
            objectName: "reaction:" + view.blockKey + ":label"
            text: view.label
            font.pixelSize: 15
        }
    }

    Repeater {
        model: view.lines
        delegate: Column {
            Row {
                SelectableText {
                    text: model.caption
                    font.pixelSize: 15
                }
                SelectableText {
                    objectName: "reaction:" + view.blockKey + ":" + model.key
                    text: model.value
                    color: model.colour
                    font.pixelSize: 15
                }
            }
            StatBar {
                objectName: "reactionBar:" + view.blockKey + ":" + model.key
                colour: model.colour
                length: model.length
            }
        }
    }
}
