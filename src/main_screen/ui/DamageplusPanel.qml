import QtQuick
import Lumivane

// "Damageplus Panel": the fourteen damage-bonus totals and their sources.
PanelBox {
    id: box
    readonly property var panel: PageController.panel("statPanels")
    objectName: "damageplusPanel"
    title: panel ? panel.damageplusTitle : ""

    Repeater {
        model: box.panel ? box.panel.damageplusSections : null
        delegate: StatSection {
            width: box.contentWidth
            sectionKey: model.key
            sumLine: model.sumLine
            legend: model.legend
            barRows: model.barRows
        }
    }
}
