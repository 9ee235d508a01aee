/*
 * Fixes the order of the eight phases; they pass results to each other only through the shared
 * state.
 */
#include "main_screen/stats/buildpass.h"
#include "main_screen/stats/phases.h"

void runBuildPass(MyHomePageState &s, int themeId)
{
    applyCurrentCharacter(s, themeId);
    computeBaseStats(s);
    computeCritBonusesResistances(s);
    computeCharacterMultipliers(s);
    computeReactions(s);
    computeGenericAttacks(s);
    computeCharacterDamage(s);
    computeWeaponProcsAndTotals(s);
}
