import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// Previous, "page/count", next: three equal parts of a centred box.
Item {
    id: row
    property var paging: ({ "label": "1/1", "previousEnabled": false, "nextEnabled": false })
    property real rowWidth: 320
    signal previous()
    signal next()

    width: parent ? parent.width : rowWidth
    height: 40

    Row {
        anchors.centerIn: parent
        width: row.rowWidth
        height: row.height
        OutlinedButton {
            id: previousButton
            objectName: row.objectName + ":previous"
            width: row.rowWidth / 3
            height: row.height
            contentItem: Icon { name: "chevron_left"; color: previousButton.Material.foreground }
            enabled: row.paging.previousEnabled
            onClicked: row.previous()
        }
        Label {
            objectName: row.objectName + ":label"
            width: row.rowWidth / 3
            height: row.height
            text: row.paging.label
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        OutlinedButton {
            id: nextButton
            objectName: row.objectName + ":next"
            width: row.rowWidth / 3
            height: row.height
            contentItem: Icon { name: "chevron_right"; color: nextButton.Material.foreground }
            enabled: row.paging.nextEnabled
            onClicked: row.next()
        }
    }
}
