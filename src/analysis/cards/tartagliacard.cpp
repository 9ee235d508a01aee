// Tartaglia: two cards, the melee hit of his burst and the first melee-stance
// normal hit, both Hydro.
#include "analysis/cards/cardrows.h"

Rows tartagliaBurstRows(const S &s)
{
    const double bonusSum = 1 + s.bonusHydroDMGpercent / 100 + s.bonusBurstDMGpercent / 100 + s.bonusDMGpercent / 100;
    Rows rows{atkRatioRow(s)};
    appendCommonRows(rows, s, s.allCR, bonusSum, Element::Hydro);
    rows.push_back(masteryRow(s));
    return rows;
}

namespace {

// Only the multiplier part grows; the Echoes addend stays at the current ATK.
double meleeAtkHalf(const S &s, double k)
{
    const double m = s.ragingtidehit1dmgpercent / 100;
    const double echoes = s.echo4pc ? s.allatk * 35.28 / 100 : 0.0;
    const double base = s.allatk * m + echoes + yunjinAddendOrNaN(s);
    return quotient(k * s.basicatk * 100 * m, base);
}

} // namespace

Rows tartagliaMeleeRows(const S &s)
{
    const double bonusSum =
        1 + s.bonusHydroDMGpercent / 100 + s.bonusNormalATKDMGpercent / 100 + s.bonusDMGpercent / 100;
    const GainIncrements &atk = gainIncrements(GainStat::Atk);
    Rows rows{{GainStat::Atk, meleeAtkHalf(s, atk.ten), meleeAtkHalf(s, atk.roll)}};
    appendCommonRows(rows, s, s.allCR, bonusSum, Element::Hydro);
    return rows;
}
