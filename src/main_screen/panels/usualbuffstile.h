#pragma once
#include "main_screen/handlers/controldescriptor.h"

#include <vector>

// The "Usual Buffs" tile: what the rest of the party gives the current
// character. Top to bottom: the heading "Elemental Resonance" and the seven
// resonance chips; the heading "Character Buffs", its six chips and one
// centred group per team-mate (Bennet, Kujo, Kazuha, Mona, the Raiden Shogun -
// not while she is current - Gorou, Yun Jin, Shenhe); the heading "Weapon
// Buffs" with Thrilling Tales and the Elegy for the End and Freedom-Sworn
// chips, each beside its "Refinement" drop-down. Ids start with "usualBuffs/".
const std::vector<ControlDescriptor> &usualBuffsControls();
