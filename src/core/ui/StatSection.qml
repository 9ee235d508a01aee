import QtQuick
import QtQuick.Controls
import Lumivane

// A total: its sum line, then a horizontally scrolling area with the legend
// row above the bar rows. The models come from a stat-section list model:
// legend rows (colour, label, value) and bar rows (bars: kind, colour, length).
Column {
    id: section
    property string sectionKey
    property string sumLine
    property var legend
    property var barRows

    // A section without a sum line or without parts leaves no gap.
    SelectableText {
        objectName: "sumline:" + section.sectionKey
        visible: section.sumLine.length > 0
        width: section.width
        wrapMode: TextEdit.Wrap
        text: section.sumLine
        font.pixelSize: 15
    }

    Flickable {
        id: scroller
        width: section.width
        visible: inner.width > 0
        // Room for the scroll bar under every section, so sections stand evenly.
        height: inner.height + hbar.implicitHeight
        contentWidth: inner.width
        contentHeight: inner.height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        clip: true
        ScrollBar.horizontal: ScrollBar {
            id: hbar
            visible: scroller.contentWidth > scroller.width
        }

        Column {
            id: inner
            Row {
                spacing: 6
                Repeater {
                    model: section.legend
                    delegate: LegendEntry {
                        objectName: "legend:" + section.sectionKey + ":" + model.key
                        colour: model.colour
                        label: model.label
                        value: model.value
                    }
                }
            }
            Repeater {
                model: section.barRows
                delegate: Row {
                    id: barRow
                    property var bars: model.bars
                    Repeater {
                        model: barRow.bars
                        delegate: StatBar {
                            objectName: "statbar:" + section.sectionKey + ":" + model.key
                            kind: model.kind
                            colour: model.colour
                            length: model.length
                        }
                    }
                }
            }
        }
    }
}
