import QtQuick
import Lumivane

Column {
    objectName: "EquipmentCell"
    width: parent ? parent.width : 0
}
