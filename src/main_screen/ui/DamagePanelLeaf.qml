import QtQuick
import Lumivane

// One entry of a damage panel that is not a group tile: a damage block, a
// line of text over an unscaled bar, or a blank gap. `row` is the delegate's
// model object (roles of the damage-panel list).
Item {
    id: leaf
    property var row
    property var publisher

    width: parent ? parent.width : 0
    height: loader.item ? loader.item.height : 0

    Loader {
        id: loader
        width: leaf.width
        active: leaf.row.kind !== "tile"
        sourceComponent: leaf.row.kind === "text" ? textLine
                       : leaf.row.kind === "gap" ? blank : block
    }

    Component {
        id: block
        DamageBlock {
            objectName: "damageBlock:" + leaf.row.key
            label: leaf.row.label
            labelColour: leaf.row.labelColour
            nonCritCaption: leaf.publisher.nonCritCaption
            expectationCaption: leaf.publisher.expectationCaption
            critCaption: leaf.publisher.critCaption
            ncText: leaf.row.ncText
            ncColour: leaf.row.ncColour
            ncLength: leaf.row.ncLength
            expText: leaf.row.expText
            expColour: leaf.row.expColour
            expLength: leaf.row.expLength
            cText: leaf.row.cText
            cColour: leaf.row.cColour
            cLength: leaf.row.cLength
        }
    }

    Component {
        id: textLine
        Column {
            objectName: "damageText:" + leaf.row.key
            SelectableText {
                objectName: "damageText:" + leaf.row.key + ":text"
                width: leaf.width
                wrapMode: TextEdit.Wrap
                text: leaf.row.text
                font.pixelSize: 15
                lineHeight: 1.1
            }
            StatBar {
                objectName: "damageText:" + leaf.row.key + ":bar"
                colour: leaf.row.barColour
                length: leaf.row.barLength
            }
        }
    }

    Component {
        id: blank
        Item { height: leaf.row.gapHeight }
    }
}
