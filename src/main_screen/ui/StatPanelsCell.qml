import QtQuick
import Lumivane

Column {
    objectName: "StatPanelsCell"
    width: parent ? parent.width : 0

    BasicPanel {}
    CritPanel {}
    DamageplusPanel {}
    ReactionPanel {}
    EnemyResistancePanel {}
    EnemyDefencePanel {}
    OptionsPanel {}
}
