import QtQuick
import QtQuick.Controls
import Lumivane

// The artifact-set picker of one slot ("A" or "B").
Dialog {
    id: dialog
    objectName: "artifactSetPickerDialog"
    property string slot: "A"
    modal: true
    anchors.centerIn: Overlay.overlay
}
