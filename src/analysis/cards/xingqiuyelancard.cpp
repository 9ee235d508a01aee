// Xingqiu and Yelan: one design for two Hydro burst attacks; Xingqiu's first
// row is ATK, Yelan's (whose attack scales with max HP) is HP.
#include "analysis/cards/cardrows.h"

namespace {

double bonusSum(const S &s)
{
    return 1 + s.bonusHydroDMGpercent / 100 + s.bonusBurstDMGpercent / 100 + s.bonusDMGpercent / 100;
}

Rows hydroBurstRows(const S &s, StatGainRow first)
{
    Rows rows{first};
    appendCommonRows(rows, s, s.allCR, bonusSum(s), Element::Hydro);
    rows.push_back(emblemRechargeRow(s, bonusSum(s)));
    return rows;
}

} // namespace

Rows xingqiuRows(const S &s)
{
    return hydroBurstRows(s, atkRatioRow(s));
}

Rows yelanRows(const S &s)
{
    const GainIncrements &hp = gainIncrements(GainStat::HP);
    return hydroBurstRows(s, {GainStat::HP, share(hp.ten * s.lvlhp, s.allHP), share(hp.roll * s.lvlhp, s.allHP)});
}
