// Ayato: the second Shunsuiken hit, Hydro normal-attack damage with the
// Namisen addend (max HP per stack) and the Echoes and Yun Jin addends.
#include "analysis/cards/cardrows.h"

namespace {

double bonusSum(const S &s)
{
    return 1 + s.bonusHydroDMGpercent / 100 + s.bonusNormalATKDMGpercent / 100 + s.bonusDMGpercent / 100 +
           (s.ayatoc1On ? 0.4 : 0.0);
}

// The hit before its bonus, DEF, resistance and crit factors, as the main
// screen sums it.
double shunsuikenTotal(const S &s)
{
    const double base = s.allatk * (s.shunsuikenhit2dmgpercent / 100);
    const double namisen = ((s.allHP * s.namisendmgbonuspercent) * s.namisenstack) / 100;
    const double echoes = s.echo4pc ? (s.allatk * 35.28) / 100 : 0.0;
    return ((base + namisen) + echoes) + yunjinAddendOrNaN(s);
}

// Only the multiplier part grows with ATK.
double atkHalf(const S &s, double k)
{
    return quotient(((k * s.basicatk) * 100) * (s.shunsuikenhit2dmgpercent / 100), shunsuikenTotal(s));
}

// Only the Namisen addend grows with HP.
double hpHalf(const S &s, double k)
{
    return quotient(((((k * s.lvlhp) * s.namisendmgbonuspercent) * s.namisenstack) / 100) * 100, shunsuikenTotal(s));
}

} // namespace

Rows ayatoRows(const S &s)
{
    const GainIncrements &atk = gainIncrements(GainStat::Atk);
    const GainIncrements &hp = gainIncrements(GainStat::HP);
    Rows rows{{GainStat::Atk, atkHalf(s, atk.ten), atkHalf(s, atk.roll)}};
    appendCommonRows(rows, s, s.allCR, bonusSum(s), Element::Hydro);
    rows.push_back({GainStat::HP, hpHalf(s, hp.ten), hpHalf(s, hp.roll)});
    return rows;
}
