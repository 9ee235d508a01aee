import QtQuick
import Lumivane

// "Basic Panel": ATK, HP, DEF, Energy Recharge, shield strength, healing.
PanelBox {
    id: box
    readonly property var panel: PageController.panel("statPanels")
    objectName: "basicPanel"
    title: panel ? panel.basicTitle : ""

    Repeater {
        model: box.panel ? box.panel.basicSections : null
        delegate: StatSection {
            width: box.contentWidth
            sectionKey: model.key
            sumLine: model.sumLine
            legend: model.legend
            barRows: model.barRows
        }
    }
}
