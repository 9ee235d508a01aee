#pragma once
#include <QString>

struct MyHomePageState;

// Phase 8 of the build pass: the current character's normal-attack combo
// totals (`natkalldmg`) from the hit triples phases 6 and 7 left, then the
// Physical damage of the weapon procs. Echoing Ballad, Sky-Piercing Fang and
// Black Wing are computed on every pass; every other proc only while its
// weapon is chosen, its triple otherwise keeping the last value computed.
void computeWeaponProcsAndTotals(MyHomePageState &s);

// One pass through the character's normal-attack chain, for one of the three
// values of hits 1 to 6. A NaN or non-positive sixth hit counts as 0 except
// for Zhongli, whose sixth hit always counts.
double comboTotal(const QString &character, const double (&hits)[6]);

// The proc ratios in percent of ATK, worked out in whole numbers from the
// refinement (a refinement outside 1 to 5 follows the same linear rule).
struct WeaponProcRatios {
    static int echoingBallad(int) { return 125; }
    static int vacuumBlade(int ref) { return 20 * ref + 60; }
    static int atlas(int ref) { return 40 * ref + 120; }
    static int tuna(int ref) { return 25 * ref + 75; }
    static int cyclone(int ref) { return 10 * ref + 30; }
    static int crescentPike(int ref) { return 5 * ref + 15; }
    static int dragonSpine(int ref) { return 15 * ref + 65; }
    static int dragonSpineIce(int ref) { return 40 * ref + 160; }
    static int everfrost(int ref) { return 15 * ref + 65; }
    static int everfrostIce(int ref) { return 40 * ref + 160; }
    static int skyPiercingFang(int ref) { return 5 * ref + 15; }
    static int blackWing(int ref) { return 15 * ref + 25; }
};
