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
        // Fourteen sections: those below the fold are built when scrolled near.
        delegate: LazyPanel {
            id: lazySection
            readonly property var row: model
            width: box.contentWidth
            panelName: "damageplus:" + model.key
            placeholderHeight: 60
            sourceComponent: StatSection {
                sectionKey: lazySection.row.key
                sumLine: lazySection.row.sumLine
                legend: lazySection.row.legend
                barRows: lazySection.row.barRows
            }
        }
    }
}
