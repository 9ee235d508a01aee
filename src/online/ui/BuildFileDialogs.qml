import QtQuick
import QtQuick.Dialogs

// The actions row's import and export dialogs (loaded by it on first use).
Item {
    id: holder
    property var actions
    readonly property alias openDialog: openDialog
    readonly property alias saveDialog: saveDialog

    FileDialog {
        id: openDialog
        objectName: "importFileDialog"
        nameFilters: [qsTr("files") + " (*.txt)"]
        fileMode: FileDialog.OpenFile
        onAccepted: holder.actions.importFrom(selectedFile)
    }
    FileDialog {
        id: saveDialog
        objectName: "exportFileDialog"
        nameFilters: [qsTr("files") + " (*.txt)"]
        fileMode: FileDialog.SaveFile
        // Linux's built-in dialog would otherwise confirm with "Open".
        acceptLabel: qsTr("Save")
        onAccepted: holder.actions.exportTo(selectedFile)
    }
}
