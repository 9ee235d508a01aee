import QtQuick
import Lumivane

Column {
    objectName: "StatPanelsCell"
    width: parent ? parent.width : 0

    BasicPanel {}
    CritPanel {}
    DamageplusPanel {}
    // Below the fold in every layout: built when scrolled near.
    LazyPanel { panelName: "reactionPanel"; sourceComponent: ReactionPanel {} }
    LazyPanel { panelName: "enemyResistancePanel"; placeholderHeight: 200; sourceComponent: EnemyResistancePanel {} }
    LazyPanel { panelName: "enemyDefencePanel"; placeholderHeight: 100; sourceComponent: EnemyDefencePanel {} }
    LazyPanel { panelName: "optionsPanel"; sourceComponent: OptionsPanel {} }
}
