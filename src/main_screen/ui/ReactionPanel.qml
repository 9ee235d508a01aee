import QtQuick
import Lumivane

// "Reaction Panel": the mastery and its sources, then what each reaction gains over 100 %.
PanelBox {
    id: box
    readonly property var panel: PageController.panel("statPanels")
    objectName: "reactionPanel"
    title: panel ? panel.reactionTitle : ""

    Repeater {
        model: box.panel ? box.panel.reactionSections : null
        delegate: StatSection {
            width: box.contentWidth
            sectionKey: model.key
            sumLine: model.sumLine
            legend: model.legend
            barRows: model.barRows
        }
    }
}
