import QtQuick
import QtQuick.Controls
import Lumivane

// A damage block: the label, then the non-crit, expectation and crit values
// with their captions, then the three bars stacked from the top left and
// painted crit, expectation, non-crit, so the shorter ones lie on top. The
// whole block scrolls sideways when a bar is wider than the panel.
Flickable {
    id: block
    property string label
    property color labelColour: "black"
    property string nonCritCaption
    property string expectationCaption
    property string critCaption
    property string ncText
    property color ncColour: "black"
    property real ncLength: 0
    property string expText
    property color expColour: "black"
    property real expLength: 0
    property string cText
    property color cColour: "black"
    property real cLength: 0

    width: parent ? parent.width : 0
    // The scroll bar is drawn over the bars' foot rather than given room of
    // its own, so rows stand at their spacing whether they scroll or not.
    height: inner.height
    contentWidth: Math.max(width, inner.width)
    contentHeight: inner.height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    interactive: inner.width > width
    // A clip splits the page's draw batches: only a row that overflows needs one.
    clip: interactive
    readonly property ScrollBarOnDemand hbar: ScrollBarOnDemand {
        flickable: block
        needed: block.interactive
    }

    // A sideways mouse drag anywhere on the block, its texts included,
    // scrolls it: the texts take presses (for selection by double click or
    // press-and-hold), which would otherwise keep the drag from the block.
    // Vertical drags stay with the page.
    DragHandler {
        id: sideDrag
        target: null
        enabled: block.interactive
        yAxis.enabled: false
        grabPermissions: PointerHandler.CanTakeOverFromItems | PointerHandler.CanTakeOverFromHandlersOfDifferentType
                         | PointerHandler.ApprovesTakeOverByAnything
        property real startContentX: 0
        property real startSceneX: 0
        onActiveChanged: if (active) {
            startContentX = block.contentX
            startSceneX = centroid.scenePosition.x
        }
        onCentroidChanged: if (active) {
            const x = startContentX - (centroid.scenePosition.x - startSceneX)
            block.contentX = Math.max(0, Math.min(block.contentWidth - block.width, x))
        }
    }

    Column {
        id: inner
        SelectableText {
            objectName: block.objectName ? block.objectName + ":label" : ""
            // Long labels wrap within the panel rather than run out of sight.
            width: block.width
            wrapMode: TextEdit.Wrap
            text: block.label
            color: block.labelColour
            font.pixelSize: 15
            lineHeight: 1.1
        }
        // The three values side by side; on a narrow panel a value moves to
        // the next line, with its caption, instead of being cut at the edge.
        Flow {
            width: block.width
            Row {
                SelectableText {
                    objectName: block.objectName ? block.objectName + ":ncCaption" : ""
                    text: block.nonCritCaption
                    font.pixelSize: 15
                }
                SelectableText {
                    objectName: block.objectName ? block.objectName + ":nc" : ""
                    text: block.ncText
                    color: block.ncColour
                    font.pixelSize: 15
                }
            }
            Row {
                SelectableText {
                    objectName: block.objectName ? block.objectName + ":expCaption" : ""
                    text: block.expectationCaption
                    font.pixelSize: 15
                }
                SelectableText {
                    objectName: block.objectName ? block.objectName + ":exp" : ""
                    text: block.expText
                    color: block.expColour
                    font.pixelSize: 15
                }
            }
            Row {
                SelectableText {
                    objectName: block.objectName ? block.objectName + ":cCaption" : ""
                    text: block.critCaption
                    font.pixelSize: 15
                }
                SelectableText {
                    objectName: block.objectName ? block.objectName + ":c" : ""
                    text: block.cText
                    color: block.cColour
                    font.pixelSize: 15
                }
            }
        }
        Item {
            width: Math.max(critBar.width, expBar.width, ncBar.width)
            height: 20
            StatBar {
                id: critBar
                objectName: block.objectName ? block.objectName + ":cbar" : ""
                colour: block.cColour
                length: block.cLength
            }
            StatBar {
                id: expBar
                objectName: block.objectName ? block.objectName + ":expbar" : ""
                colour: block.expColour
                length: block.expLength
            }
            StatBar {
                id: ncBar
                objectName: block.objectName ? block.objectName + ":ncbar" : ""
                colour: block.ncColour
                length: block.ncLength
            }
        }
    }
}
