import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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

    function count(list) { return !list ? 0 : list.count !== undefined ? list.count : list.length }

    // A section without a sum line or without parts leaves no gap.
    SelectableText {
        objectName: "sumline:" + section.sectionKey
        visible: section.sumLine.length > 0
        width: section.width
        wrapMode: TextEdit.Wrap
        text: section.sumLine
        font.pixelSize: 15
    }

    // Most sections have no parts on a given page (a damage bonus the build
    // lacks): those build no scrolling area at all.
    Loader {
        width: section.width
        active: section.count(section.legend) > 0 || section.count(section.barRows) > 0
        visible: item ? item.contentWidth > 0 : false
        sourceComponent: Flickable {
            id: scroller
            objectName: "scroller:" + section.sectionKey
            width: section.width
            // Room for the scroll bar under every section, so sections stand evenly.
            height: inner.height + hbar.implicitHeight
            contentWidth: inner.width
            contentHeight: inner.height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentWidth > width
            // A clip splits the page's draw batches: only a row that overflows needs one.
            clip: interactive
            ScrollBar.horizontal: ScrollBar {
                id: hbar
                objectName: "hbar:" + section.sectionKey
                visible: scroller.contentWidth > scroller.width
                // Shown for as long as the row overflows, not only while it
                // moves: a legend cut at the panel's edge reads as complete.
                policy: visible ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                // A thin rounded thumb on a track: the style's square grey
                // thumb, always shown, read as one more stat bar.
                contentItem: Rectangle {
                    implicitHeight: 6
                    radius: 3
                    color: hbar.pressed ? hbar.Material.scrollBarPressedColor
                         : hbar.hovered ? hbar.Material.scrollBarHoveredColor : hbar.Material.scrollBarColor
                    opacity: 0
                }
                background: Rectangle {
                    implicitHeight: 8
                    radius: 4
                    color: "#14000000"
                    opacity: 0
                }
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
}
