#pragma once

struct MyHomePageState;

// The phases of the build pass, run in this order by runBuildPass. Each reads
// only inputs and what earlier phases wrote.

// 1. Current character from the theme, and its default weapon on a switch.
void applyCurrentCharacter(MyHomePageState &s, int themeId);
// 2. Talent values read up front, enemy DEF reduction, ER, HP, DEF, ATK, EM.
void computeBaseStats(MyHomePageState &s);
// 3. Crit, damage bonuses, shield, healing and enemy resistances.
void computeCritBonusesResistances(MyHomePageState &s);
// 4. Talent multipliers of the current character.
void computeCharacterMultipliers(MyHomePageState &s);
// 5. Elemental reactions.
void computeReactions(MyHomePageState &s);
// 6. Generic normal, charged, aimed and plunging attacks.
void computeGenericAttacks(MyHomePageState &s);
// 7. The current character's own attacks.
void computeCharacterDamage(MyHomePageState &s);
// 8. Normal-attack combo totals and weapon procs.
void computeWeaponProcsAndTotals(MyHomePageState &s);
