import QtQuick
import Lumivane

Column {
    id: cell
    objectName: "EquipmentCell"
    width: parent ? parent.width : 0
    spacing: 10
    topPadding: 10
    bottomPadding: 10

    WeaponBox {
        x: 10
        width: cell.width - 20
        onPictureTapped: weaponPicker.open()
    }

    ArtifactBox {
        x: 10
        width: cell.width - 20
        onSetTapped: function (slot) {
            setPicker.slot = slot
            setPicker.open()
        }
        onSummaryTapped: function (piece) {
            subStatEditor.piece = piece
            subStatEditor.open()
        }
    }

    WeaponPickerDialog { id: weaponPicker }
    ArtifactSetPickerDialog { id: setPicker }
    SubStatEditorDialog { id: subStatEditor }
}
