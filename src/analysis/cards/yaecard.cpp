// Yae: Sesshou Sakura, Electro skill damage. Her mastery row counts each
// point of mastery as 0.15 % DMG bonus (her passive), not as a reaction.
#include "analysis/cards/cardrows.h"

Rows yaeRows(const S &s)
{
    const double bonusSum =
        1 + s.bonusElectroDMGpercent / 100 + s.bonusSkillDMGpercent / 100 + s.bonusDMGpercent / 100;
    const GainIncrements &em = gainIncrements(GainStat::EM);
    Rows rows{atkRatioRow(s)};
    appendCommonRows(rows, s, s.allCR + s.burstCR, bonusSum, Element::Electro);
    rows.push_back({GainStat::EM, bonusGain(bonusSum, em.ten * 0.15 / 100), bonusGain(bonusSum, em.roll * 0.15 / 100)});
    return rows;
}
