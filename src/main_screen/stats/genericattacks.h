#pragma once
#include "core/state/state.h"

#include <vector>

// Phase 6 of the build pass: the Physical triples of the thirteen generic
// attacks (normal hits 1 to 6, the charged attack and its spinning and final
// forms, the aimed shot, the three plunges) from the multipliers that phase 4
// left, for every character. Character units that have their own version of
// an attack overwrite these triples later in the pass.
void computeGenericAttacks(MyHomePageState &s);

// The thirteen generic attacks' multipliers and result triples, in order.
const std::vector<double MyHomePageState::*> &genericAttackMultipliers();
const std::vector<DamageTriple MyHomePageState::*> &genericAttackResults();
