// Ganyu: the Frostflake Arrow and its Bloom, two Cryo charged hits with bonus
// sums of their own (the Bloom counts Amos' Bow stacks by its own rule).
#include "analysis/cards/cardrows.h"

namespace {

double bloomBonusSum(const S &s)
{
    return 1 + s.bonusCryoDMGpercent / 100 + s.bloomBonusChargedATKDMGpercent / 100 + s.bonusDMGpercent / 100;
}

double arrowBonusSum(const S &s)
{
    return 1 + s.bonusCryoDMGpercent / 100 + s.bonusChargedATKDMGpercent / 100 + s.bonusDMGpercent / 100;
}

// Only the multiplier part grows; the flat addends keep their current values.
double atkHalf(const S &s, double k)
{
    const double bloom = expectedHit(s, k * s.basicatk * (s.frostflakebloomdmgpercent / 100), bloomBonusSum(s),
                                     s.enemyCryores, s.allCR);
    const double arrow = expectedHit(s, k * s.basicatk * (s.frostflakedmgpercent / 100), arrowBonusSum(s),
                                     s.enemyCryores, s.allCR);
    return share(bloom + arrow, s.frostflakealldmg.exp);
}

// Both hits again with 0.1 more in each bonus sum. Their flat parts are those
// of the main screen's figure: Shenhe's quills and, with the Hunter's Path
// passive, its addend, so the row compares like with like.
double damageBonusGain(const S &s)
{
    const double flat = shenheAddendOrNaN(s) + hunterAddend(s);
    const double bloom = expectedHit(s, s.allatk * (s.frostflakebloomdmgpercent / 100) + flat,
                                     bloomBonusSum(s) + 0.1, s.enemyCryores, s.allCR);
    const double arrow = expectedHit(s, s.allatk * (s.frostflakedmgpercent / 100) + flat, arrowBonusSum(s) + 0.1,
                                     s.enemyCryores, s.allCR);
    return growth(bloom + arrow, s.frostflakealldmg.exp);
}

} // namespace

Rows ganyuRows(const S &s)
{
    const GainIncrements &atk = gainIncrements(GainStat::Atk);
    return {
        {GainStat::Atk, atkHalf(s, atk.ten), atkHalf(s, atk.roll)},
        critRateRow(s, s.allCR),
        critDamageRow(s, s.allCR),
        {GainStat::DamageBonus, damageBonusGain(s), std::nullopt},
        resDebuffRow(s, Element::Cryo, s.enemyCryoresv),
        masteryRow(s),
    };
}
