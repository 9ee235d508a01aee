#pragma once
#include "main_screen/handlers/controldescriptor.h"

#include <vector>

// The "Manual Adjusts" tile: eleven switch chips, each followed by the whole-
// number field of its amount, two pairs to a line (ATK and Crit Rate, ATK% and
// Crit Damage, EM and Damage Bonus, RES debuff and Basic ATK, HP% and DEF%),
// Energy Recharge alone on the last line. An amount counts only while its
// switch is on. Ids start with "manualAdjusts/".
const std::vector<ControlDescriptor> &manualAdjustsControls();
