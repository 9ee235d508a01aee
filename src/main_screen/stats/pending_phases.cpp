// Phases whose code has not landed yet. Each owner removes its function from
// this file in the commit that brings the real one.
#include "main_screen/stats/phases.h"

void computeCharacterMultipliers(MyHomePageState &) {}
void computeCharacterDamage(MyHomePageState &) {}
