import QtQuick
import QtQuick.Controls
import Lumivane

// The weapon picker: the weapons of the current character's type.
Dialog {
    id: dialog
    objectName: "weaponPickerDialog"
    modal: true
    anchors.centerIn: Overlay.overlay
}
