import QtQuick
import Lumivane

Column {
    objectName: "DamagePanelsCell"
    width: parent ? parent.width : 0
}
