#pragma once
#include "main_screen/characters/characterunit.h"

// The normal-attack loop total (`natkalldmg`) as a damage row: "Normal Attack
// Damage" + "/" + "per loop" + ":(100%)", black label, grey 500/700/900. The
// characters whose first normal-attack tile shows the total use it as that
// tile's title.
PanelItem comboTotalRow();
