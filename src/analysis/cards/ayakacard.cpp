// Ayaka: one cutting hit of her burst, Cryo, with the burst's extra crit rate.
#include "analysis/cards/cardrows.h"

namespace {

double bonusSum(const S &s)
{
    return 1 + s.bonusCryoDMGpercent / 100 + s.bonusBurstDMGpercent / 100 + s.bonusDMGpercent / 100;
}

// Against the main screen's figure, which holds Shenhe's quills: the ATK
// share then reads lower than the plain ratio.
double atkHalf(const S &s, double k)
{
    const double delta = expectedHit(s, k * s.basicatk * s.soumetsucuttingdmgpercent / 100, bonusSum(s),
                                     s.enemyCryores, s.allCR + s.burstCR);
    return share(delta, s.soumetsucuttingdmg.exp);
}

} // namespace

Rows ayakaRows(const S &s)
{
    const GainIncrements &atk = gainIncrements(GainStat::Atk);
    Rows rows{{GainStat::Atk, atkHalf(s, atk.ten), atkHalf(s, atk.roll)}};
    appendCommonRows(rows, s, s.allCR + s.burstCR, bonusSum(s), Element::Cryo);
    rows.push_back(masteryRow(s));
    return rows;
}
