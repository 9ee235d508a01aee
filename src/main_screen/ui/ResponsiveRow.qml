import QtQuick
import Lumivane

// The body's row of twelve columns: five cells whose spans and heights come
// from the page controller for the current window size.
Flow {
    id: row
    property real screenHeight: 800
    readonly property var layout: PageController.cellLayout(width, screenHeight)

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
        EquipmentCell {}
    }
    PageCell {
        objectName: "cell3"
        width: row.cellWidth(2)
        height: row.cellHeight(2, implicitContentHeight)
        tint: row.layout[2].tint
        StatPanelsCell {}
    }
    PageCell {
        objectName: "cell4"
        width: row.cellWidth(3)
        height: row.cellHeight(3, implicitContentHeight)
        tint: row.layout[3].tint
        DamagePanelsCell {}
    }
    PageCell {
        objectName: "cell5"
        width: row.cellWidth(4)
        height: implicitContentHeight
        tint: row.layout[4].tint
        ActionsCell {}
    }
}
