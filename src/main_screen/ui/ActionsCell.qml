import QtQuick
import Lumivane

Column {
    objectName: "ActionsCell"
    width: parent ? parent.width : 0
    ActionsRow {}
}
