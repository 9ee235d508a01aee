import QtQuick
import Lumivane

// One top-level entry of a damage panel: a group tile (its title block as
// header; when open, the group's other entries, each followed by 10 px), or
// a leaf entry. The open state lives in the publisher, by key.
Item {
    id: entry
    property var row
    property var publisher

    width: parent ? parent.width : 0
    height: entry.row.kind === "tile" ? tileLoader.height : leafLoader.height

    // Only the entry's own kind is built (a hidden leaf under every tile
    // would cost its blocks for nothing).
    Loader {
        id: leafLoader
        width: entry.width
        active: entry.row.kind !== "tile"
        sourceComponent: DamagePanelLeaf {
            width: entry.width
            row: entry.row
            publisher: entry.publisher
        }
    }

    Loader {
        id: tileLoader
        width: entry.width
        active: entry.row.kind === "tile"
        sourceComponent: ExpansionTile {
            id: tile
            objectName: "damageTile:" + entry.row.key
            width: entry.width
            expanded: entry.row.expanded
            onToggled: wanted => entry.publisher.setExpanded(entry.row.key, wanted)
            // The title: one damage block, or a column of them 10 px apart
            // (all in sight while the tile is closed).
            header: Component {
                Column {
                    spacing: 10
                    DamageBlock {
                        objectName: "damageBlock:" + entry.row.key
                        width: parent.width
                        label: entry.row.label
                        labelColour: entry.row.labelColour
                        nonCritCaption: entry.publisher.nonCritCaption
                        expectationCaption: entry.publisher.expectationCaption
                        critCaption: entry.publisher.critCaption
                        ncText: entry.row.ncText
                        ncColour: entry.row.ncColour
                        ncLength: entry.row.ncLength
                        expText: entry.row.expText
                        expColour: entry.row.expColour
                        expLength: entry.row.expLength
                        cText: entry.row.cText
                        cColour: entry.row.cColour
                        cLength: entry.row.cLength
                    }
                    Repeater {
                        model: entry.row.titleBelow
                        delegate: DamageBlock {
                            objectName: "damageBlock:" + model.key
                            width: parent ? parent.width : 0
                            label: model.label
                            labelColour: model.labelColour
                            nonCritCaption: entry.publisher.nonCritCaption
                            expectationCaption: entry.publisher.expectationCaption
                            critCaption: entry.publisher.critCaption
                            ncText: model.ncText
                            ncColour: model.ncColour
                            ncLength: model.ncLength
                            expText: model.expText
                            expColour: model.expColour
                            expLength: model.expLength
                            cText: model.cText
                            cColour: model.cColour
                            cLength: model.cLength
                        }
                    }
                }
            }

            Repeater {
                model: tile.expanded ? entry.row.children : null
                delegate: Item {
                    id: childRow
                    readonly property var row: model
                    readonly property bool isTile: row.kind === "tile"
                    width: tile.width
                    height: (isTile ? nested.height : child.height) + 10
                    DamagePanelLeaf {
                        id: child
                        width: parent.width
                        row: childRow.row
                        publisher: entry.publisher
                    }
                    // A group inside the group is a tile of its own, made from
                    // this file by address (a type cannot contain itself).
                    Loader {
                        id: nested
                        width: parent.width
                        function load() {
                            if (childRow.isTile)
                                setSource(Qt.resolvedUrl("DamagePanelEntry.qml"),
                                          { row: childRow.row, publisher: entry.publisher })
                            else
                                source = ""
                        }
                        Component.onCompleted: load()
                        Connections {
                            target: childRow
                            function onIsTileChanged() { nested.load() }
                        }
                    }
                }
            }
        }
    }
}
