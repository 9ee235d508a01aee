import QtQuick
import Lumivane

Column {
    objectName: "CharacterCell"
    width: parent ? parent.width : 0
    CharacterCard {}
}
