#pragma once
#include "main_screen/handlers/controldescriptor.h"

#include <vector>

// The "Manual Adjusts" tile: eleven switch chips, each followed by the whole-
// number field of its amount, a pair to a line in the order ATK, Crit Rate,
// ATK%, Crit Damage, EM, Damage Bonus, RES debuff, Basic ATK, then after a gap
// HP% and DEF%, then after a gap Energy Recharge. An amount counts only while
// its switch is on. Ids start with "manualAdjusts/".
const std::vector<ControlDescriptor> &manualAdjustsControls();
