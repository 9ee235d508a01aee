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

            // A line: a wrapping row of controls, its runs at the start or
            // centred, with the line's extra gap above it.
            Repeater {
                model: tile.lines
                delegate: Item {
                    id: line
                    readonly property var controls: model.controls
                    objectName: "controlLine:" + model.key
                    width: tile.width
                    height: model.gapBefore + wrap.height
                    WrapLine {
                        id: wrap
                        objectName: line.objectName + ":wrap"
                        y: model.gapBefore
                        width: line.width
                        height: implicitHeight
                        spacing: 10
                        runSpacing: 10
                        centered: model.align === "center"
                        Repeater {
                            model: line.controls
                            // A field beside its chip keeps to the room the chip
                            // leaves, and the chip leaves the field's least width.
                            delegate: ControlView {
                                id: control
                                row: model
                                WrapLine.keepWithPrevious: model.beside
                                WrapLine.minimumWidth: minimumWidth
                                maxWidth: WrapLine.room >= 0 ? WrapLine.room : wrap.width
                                // A caption that only repeats its chip shows on
                                // lines as wide as it asks, in every language alike.
                                optionalCaptionShown: wrap.width >= model.captionFromWidth
                            }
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
