import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// A flat button with a thin outline in the theme's colour (grey when off).
Button {
    id: button
    flat: true
    Material.foreground: enabled ? AppShell.themeFill : "#9E9E9E"
    background: Rectangle {
        implicitHeight: 40
        radius: 4
        color: button.down ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
        border.width: 1
        border.color: button.enabled ? AppShell.themeFill : "#BDBDBD"
    }
}
