import QtQuick
import QtQuick.Controls
import Lumivane

// One block of the reactions panel: the label line, then per value line the
// caption and value, and a bar of unscaled length. Content wider than the
// panel is cut off, except in a block that scrolls sideways (the foam's).
Flickable {
    id: view
    property string blockKey
    property string label
    property bool scrolls: false
    property var lines

    width: parent ? parent.width : 0
    height: inner.height + (view.interactive ? hbar.barHeight : 0)
    contentWidth: Math.max(width, inner.width)
    contentHeight: inner.height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    interactive: view.scrolls && inner.width > width
    // A clip splits the page's draw batches: only a row that overflows needs one.
    clip: inner.width > width
    readonly property ScrollBarOnDemand hbar: ScrollBarOnDemand {
        flickable: view
        needed: view.interactive
    }

    Column {
        id: inner
        SelectableText {
            objectName: "reaction:" + view.blockKey + ":label"
            text: view.label
            font.pixelSize: 15
        }
        Repeater {
            model: view.lines
            delegate: Column {
                Row {
                    SelectableText {
                        objectName: "reaction:" + view.blockKey + ":" + model.key + ":caption"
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
}
