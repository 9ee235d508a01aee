#pragma once
#include "main_screen/handlers/controldescriptor.h"

#include <vector>

// The "Weapon" tile of the options panel: the heading "Weapon bonus", then the
// blocks of passive chips of every weapon that has one. Each control carries the
// condition of its block (the weapon id, or the passive flag that applying the
// weapon sets), so resolving them against the state leaves at most the chosen
// weapon's block. Ids are "weapon/<block>/<control>".
const std::vector<ControlDescriptor> &weaponTileControls();

// The "Artifact" tile: the heading "Artifact Bonus", then the bonus chips of the
// sets in the two slots (2-piece chips while either slot holds the set, 4-piece
// chips and their stack or count chips while both do). Ids are
// "artifact/<set>/<control>".
const std::vector<ControlDescriptor> &artifactTileControls();
