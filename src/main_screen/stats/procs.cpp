/*
 * Finishes the pass: it adds the normal hits to a combo total for each of the three crit results,
 * then computes the Physical damage of the weapon procs from a table. The totals read the hit
 * triples as they stand in the state, so anything that overwrites a hit has to run earlier.
 */
#include "main_screen/stats/procs.h"

#include "core/damage/damage.h"
#include "core/state/state.h"
#include "main_screen/stats/phases.h"

#include <cmath>


namespace {

using S = MyHomePageState;

// Counts only when greater than 0; a NaN is not.
double pos(double hit)
{
    return hit > 0 ? hit : 0.0;
}

struct Proc {
    const char16_t *weapon; // nullptr: computed whatever the weapon
    DamageTriple MyHomePageState::*result;
    int (*ratio)(int ref);
    bool atlas;
};

// In the order they are computed.
const Proc procs[] = {
    {nullptr, &S::echoingballaddmg, &WeaponProcRatios::echoingBallad, false},
    {u"skywardpride", &S::vacuumbladedmg, &WeaponProcRatios::vacuumBlade, false},
    {u"skywardatlas", &S::atlasdmg, &WeaponProcRatios::atlas, true},
    {u"sealord", &S::tunadmg, &WeaponProcRatios::tuna, false},
    {u"theviridescenthunt", &S::cyclonedmg, &WeaponProcRatios::cyclone, false},
    {u"crescentpike", &S::crescentpike, &WeaponProcRatios::crescentPike, false},
    {u"dragonspine", &S::dragonspine, &WeaponProcRatios::dragonSpine, false},
    {u"dragonspine", &S::dragonspineice, &WeaponProcRatios::dragonSpineIce, false},
    {u"snowtomb", &S::everfrostdmg, &WeaponProcRatios::everfrost, false},
    {u"snowtomb", &S::everfrosticedmg, &WeaponProcRatios::everfrostIce, false},
    {nullptr, &S::skypiercingfangdmg, &WeaponProcRatios::skyPiercingFang, false},
    {nullptr, &S::blackwingdmg, &WeaponProcRatios::blackWing, false},
};

// Crit rate of a proc's expectation: the rule of every expectation, where a
// NaN rate counts as 100 for procs.
double procCritRate(double critRate)
{
    return clampCritRate(std::isnan(critRate) ? 100.0 : critRate);
}

void computeTotals(S &s)
{
    const double nc[6] = {s.hit1dmg.nc, s.hit2dmg.nc, s.hit3dmg.nc,
                          s.hit4dmg.nc, s.hit5dmg.nc, s.hit6dmg.nc};
    const double exp[6] = {s.hit1dmg.exp, s.hit2dmg.exp, s.hit3dmg.exp,
                           s.hit4dmg.exp, s.hit5dmg.exp, s.hit6dmg.exp};
    const double c[6] = {s.hit1dmg.c, s.hit2dmg.c, s.hit3dmg.c, s.hit4dmg.c, s.hit5dmg.c, s.hit6dmg.c};
    s.natkalldmg.nc = comboTotal(s.currentcharacter, nc);
    s.natkalldmg.exp = comboTotal(s.currentcharacter, exp);
    s.natkalldmg.c = comboTotal(s.currentcharacter, c);
}

void computeProcs(S &s)
{
    // The two bonuses are added, not multiplied: 30 Physical and 12 general give 1.42. For the
    // atlas row at refinement 1, those 12 are what computeKindBonuses added for the weapon, and
    // taking them out leaves 1.30.
    const double physicalBonus = 1 + s.bonusPhysicalDMGpercent / 100 + s.bonusDMGpercent / 100;
    const double def = defFactor(s);
    const double res = s.enemyPhysicalres;
    const double expCrit = critFactor(CritMode::Exp, s.allCD, procCritRate(s.allCR));
    for (const Proc &p : procs) {
        // A row for another weapon is skipped and its triple is not written. The loop goes on
        // after a match, since dragonspine and snowtomb have two rows each.
        if (p.weapon && s.weapon != QStringView(p.weapon))
            continue;
        // The ratio is a whole percentage; dividing by 100.0 keeps the fraction that integer
        // division would drop.
        const double ratio = p.ratio(s.weaponref) / 100.0;
        // Skyward Atlas raises the general DMG bonus by this much; its own
        // cloud does not profit from it.
        const double bonus = p.atlas ? physicalBonus - (3 * s.weaponref + 9) / 100.0 : physicalBonus;
        DamageTriple &t = s.*p.result;
        t.nc = s.allatk * ratio * bonus * def * res;
        // Unlike the generic attacks, procs have no addend that depends on the crit mode, so the
        // expectation can be taken from the no-crit value.
        t.exp = t.nc * expCrit;
        t.c = s.allatk * ratio * (1 + s.allCD / 100) * bonus * def * res;
    }
}

} // namespace

// The factors say how often each hit counts in the character's combo. With five hits of 100 and a
// sixth of 0, ayaka gets 300 + 3 * 100 + 100 = 700. eula, xingqiu, ayato and xiangling leave the
// sixth hit out altogether.
double comboTotal(const QString &character, const double (&h)[6])
{
    if (character == u"ayaka")
        return h[0] + h[1] + h[2] + 3 * h[3] + h[4] + pos(h[5]);
    if (character == u"raiden")
        return h[0] + h[1] + h[2] + 2 * h[3] + h[4] + pos(h[5]);
    if (character == u"eula" || character == u"xingqiu")
        return h[0] + h[1] + 2 * h[2] + h[3] + 2 * h[4];
    if (character == u"zhongli")
        return h[0] + h[1] + h[2] + h[3] + 4 * h[4] + h[5];
    if (character == u"ayato")
        return h[0] + h[1] + h[2] + 2 * h[3] + h[4];
    if (character == u"xiangling")
        return h[0] + h[1] + 2 * h[2] + 4 * h[3] + h[4];
    return h[0] + h[1] + h[2] + h[3] + h[4] + pos(h[5]);
}

void computeWeaponProcsAndTotals(MyHomePageState &s)
{
    computeTotals(s);
    computeProcs(s);
}
