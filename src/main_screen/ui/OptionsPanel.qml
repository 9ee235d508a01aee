import QtQuick
import Lumivane

// "Options Panel": its expansion tiles, each a column of control lines. Which
// tiles are open is kept by the publisher, by tile key.
PanelBox {
    id: box
    readonly property var panel: PageController.panel("optionsPanel")
    objectName: "optionsPanel"
    title: panel ? panel.title : ""

    Repeater {
        model: box.panel ? box.panel.tiles : null
        delegate: ExpansionTile {
            id: tile
            readonly property string tileKey: model.key
            readonly property var lines: model.lines
            objectName: "optionsTile:" + tileKey
            width: box.contentWidth
            title: model.title
            expanded: model.expanded
            childSpacing: 10
            onToggled: function (wanted) { box.panel.setTileExpanded(tile.tileKey, wanted) }

            Repeater {
                model: tile.lines
                delegate: ChipWrap {
                    id: line
                    readonly property var controls: model.controls
                    width: tile.width
                    Repeater {
                        model: line.controls
                        delegate: ControlView {
                            row: model
                            maxWidth: line.width
                        }
                    }
                }
            }
            // The tile ends with a gap.
            Item {
                width: 1
                height: 0
                visible: tile.lines && tile.lines.count > 0
            }
        }
    }
}
