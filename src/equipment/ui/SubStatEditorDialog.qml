import QtQuick
import QtQuick.Controls
import Lumivane

// The sub-stat editor of one artifact piece (1 flower .. 5 circlet).
Dialog {
    id: dialog
    objectName: "subStatEditorDialog"
    property int piece: 1
    modal: true
    anchors.centerIn: Overlay.overlay
}
