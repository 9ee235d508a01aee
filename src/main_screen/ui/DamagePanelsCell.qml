import QtQuick
import Lumivane

// The damage panels, one under the other: normal attack, skill, burst (not
// for every character) and the reactions.
Column {
    id: cell
    readonly property var publisher: PageController.panel("damagePanels")
    objectName: "DamagePanelsCell"
    width: parent ? parent.width : 0

    Component {
        id: entry
        DamagePanelEntry {
            width: parent ? parent.width : 0
            row: model
            publisher: cell.publisher
        }
    }

    PanelBox {
        id: normalBox
        objectName: "damagePanel:normal"
        title: cell.publisher ? cell.publisher.normalTitle : ""
        Repeater {
            model: cell.publisher ? cell.publisher.normalItems : null
            delegate: entry
        }
    }
    PanelBox {
        objectName: "damagePanel:skill"
        title: cell.publisher ? cell.publisher.skillTitle : ""
        Repeater {
            model: cell.publisher ? cell.publisher.skillItems : null
            delegate: entry
        }
    }
    PanelBox {
        objectName: "damagePanel:burst"
        visible: cell.publisher ? cell.publisher.hasBurst : false
        title: cell.publisher ? cell.publisher.burstTitle : ""
        Repeater {
            model: cell.publisher ? cell.publisher.burstItems : null
            delegate: entry
        }
    }
    PanelBox {
        id: reactionsBox
        objectName: "damagePanel:reactions"
        title: cell.publisher ? cell.publisher.reactionsTitle : ""
        Repeater {
            model: cell.publisher ? cell.publisher.reactions : null
            // The list runs far below the fold on every layout: each row is
            // built when scrolled near.
            delegate: LazyPanel {
                id: reactionRow
                readonly property var row: model
                width: reactionsBox.contentWidth
                panelName: "reaction:" + model.key
                placeholderHeight: 50
                sourceComponent: Item {
                    height: block.height + 10
                    ReactionBlockView {
                        id: block
                        width: parent.width
                        blockKey: reactionRow.row.key
                        label: reactionRow.row.label
                        scrolls: reactionRow.row.scrolls
                        lines: reactionRow.row.lines
                    }
                }
            }
        }
    }
}
