import QtQuick
import Lumivane

// The body's row of twelve columns: five cells whose spans and heights come
// from the page controller for the current window size.
// Only the character cell is built before the window first shows; the other
// cells (~2,000 items, which would hold the window back about as long as the
// rest of start-up) are built at once after that first frame.
Flow {
    id: row
    property real screenHeight: 800
    readonly property var layout: PageController.cellLayout(width, screenHeight)
    // Every cell is built: tests and tools that look for items wait for it.
    readonly property bool complete: equipment.status === Loader.Ready && stats.status === Loader.Ready
                                     && damage.status === Loader.Ready && actions.status === Loader.Ready
    property bool building: false
    Connections {
        target: row.Window.window
        enabled: !row.building
        function onFrameSwapped() { row.building = true }
    }
    // A window that shows no frame soon (hidden at start) builds them anyway.
    Timer {
        interval: 300
        running: !row.building
        onTriggered: row.building = true
    }

    function cellWidth(i) { return row.width * layout[i].span / 12 }
    function cellHeight(i, contentHeight) { return layout[i].height >= 0 ? layout[i].height : contentHeight }

    PageCell {
        objectName: "cell1"
        width: row.cellWidth(0)
        height: row.cellHeight(0, implicitContentHeight)
        tint: row.layout[0].tint
        CharacterCell {}
    }
    PageCell {
        objectName: "cell2"
        width: row.cellWidth(1)
        height: row.cellHeight(1, implicitContentHeight)
        tint: row.layout[1].tint
        CellLoader { id: equipment; active: row.building; sourceComponent: EquipmentCell {} }
    }
    PageCell {
        objectName: "cell3"
        width: row.cellWidth(2)
        height: row.cellHeight(2, implicitContentHeight)
        tint: row.layout[2].tint
        CellLoader { id: stats; active: row.building; sourceComponent: StatPanelsCell {} }
    }
    PageCell {
        objectName: "cell4"
        width: row.cellWidth(3)
        height: row.cellHeight(3, implicitContentHeight)
        tint: row.layout[3].tint
        CellLoader { id: damage; active: row.building; sourceComponent: DamagePanelsCell {} }
    }
    PageCell {
        objectName: "cell5"
        width: row.cellWidth(4)
        height: implicitContentHeight
        tint: row.layout[4].tint
        CellLoader { id: actions; active: row.building; sourceComponent: ActionsCell {} }
    }
}
