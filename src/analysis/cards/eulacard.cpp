// Eula: Lightfall Sword, Physical burst damage; her fourth constellation
// belongs to the current bonus sum.
#include "analysis/cards/cardrows.h"

namespace {

double bonusSum(const S &s)
{
    return 1 + s.bonusPhysicalDMGpercent / 100 + s.bonusDMGpercent / 100 + s.bonusBurstDMGpercent / 100 +
           (s.eulac4On ? 25 : 0) / 100.0;
}

} // namespace

Rows eulaRows(const S &s)
{
    Rows rows{atkRatioRow(s)};
    appendCommonRows(rows, s, s.allCR + s.burstCR, bonusSum(s), Element::Physical);
    return rows;
}
