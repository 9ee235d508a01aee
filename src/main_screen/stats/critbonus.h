#pragma once
#include "main_screen/stats/phases.h"

// computeCritBonusesResistances (phases.h) writes crit rate and crit damage,
// shield strength, healing, the DMG bonuses by attack kind and by element, and
// the enemy's eight resistances with their damage multipliers.

// Damage multiplier of an enemy resistance after reductions. An element the
// enemy is immune to stays immune however far it is reduced: the reduced value
// is still shown, but it deals nothing.
double resistanceMultiplier(int listedRes, int reducedRes);
