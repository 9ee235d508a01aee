import QtQuick
import QtQuick.Controls.Material

// The shadow of a raised Material control (button, drop-down, tool bar),
// drawn under its background. The style draws it through an effect layer,
// which costs each control an offscreen texture and a render pass on every
// frame where rendering is done in software; the control turns that layer
// off (`background.layer.enabled: false`) and declares one of these.
CardShadow {
    property Item control
    parent: control ? control.background : null
    elevation: control && control.enabled ? control.Material.elevation : 0
    radius: control && control.background && control.background.radius !== undefined ? control.background.radius : 0
}
