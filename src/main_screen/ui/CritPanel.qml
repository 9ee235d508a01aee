import QtQuick
import Lumivane

// "Crit Panel": crit rate, crit damage, burst crit rate.
PanelBox {
    id: box
    readonly property var panel: PageController.panel("statPanels")
    objectName: "critPanel"
    title: panel ? panel.critTitle : ""

    Repeater {
        model: box.panel ? box.panel.critSections : null
        delegate: StatSection {
            width: box.contentWidth
            sectionKey: model.key
            sumLine: model.sumLine
            legend: model.legend
            barRows: model.barRows
        }
    }
}
