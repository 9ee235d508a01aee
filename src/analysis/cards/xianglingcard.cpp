// Xiangling: Pyronado, Pyro burst damage. The main screen leaves her sixth
// constellation's 15 Pyro points out of Pyronado, so the card does too; the
// burst crit rate of The Catch does not enter.
#include "analysis/cards/cardrows.h"

Rows xianglingRows(const S &s)
{
    const double pyro = s.bonusPyroDMGpercent - (s.xianglingc6On ? 15 : 0);
    const double bonusSum = 1 + pyro / 100 + s.bonusBurstDMGpercent / 100 + s.bonusDMGpercent / 100;
    Rows rows{atkRatioRow(s)};
    appendCommonRows(rows, s, s.allCR, bonusSum, Element::Pyro);
    rows.push_back(masteryRow(s));
    rows.push_back(emblemRechargeRow(s, bonusSum));
    return rows;
}
