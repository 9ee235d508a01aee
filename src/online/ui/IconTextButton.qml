import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// A button with an icon before its label, both in one colour.
Button {
    id: button
    property string iconName
    property color contentColor: Material.foreground
    background.layer.enabled: false
    ElevationShadow { control: button }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.iconName.length > 0
                name: button.iconName
                color: button.contentColor
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: button.contentColor
            }
        }
    }
}
