import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

ApplicationWindow {
    visible: true
    width: 1280
    height: 800
    title: "Sliders"
    Material.theme: Material.Light
    header: ToolBar { Label { text: "Sliders"; anchors.centerIn: parent; color: "white" } }
    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        ScrollBar.vertical: ScrollBar {}
        GridLayout {
            id: column
            columns: 3
            Repeater {
                model: 30
                RowLayout {
                    Label { text: "Slider " + (index + 1) }
                    Slider { from: 0; to: 90; stepSize: 10; snapMode: Slider.SnapAlways; value: index * 3 }
                }
            }
        }
    }
}
