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
        onPictureTapped: weaponPicker.get().open()
    }

    ArtifactBox {
        x: 10
        width: cell.width - 20
        onSetTapped: function (slot) {
            const picker = setPicker.get()
            picker.slot = slot
            picker.open()
        }
        onSummaryTapped: function (piece) {
            const editor = subStatEditor.get()
            editor.piece = piece
            editor.open()
        }
    }

    LazyDialog {
        id: weaponPicker
        dialogName: "weaponPickerDialog"
        host: cell
        component: Component { WeaponPickerDialog {} }
    }
    LazyDialog {
        id: setPicker
        dialogName: "artifactSetPickerDialog"
        host: cell
        component: Component { ArtifactSetPickerDialog {} }
    }
    LazyDialog {
        id: subStatEditor
        dialogName: "subStatEditorDialog"
        host: cell
        component: Component { SubStatEditorDialog {} }
    }
}
