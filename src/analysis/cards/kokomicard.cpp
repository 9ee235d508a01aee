// Kokomi: the first normal hit during Nereid's Ascension. She has no crit
// rows (her crit rate is lowered by 100); her hit adds HP-scaled parts and
// team buffs to its ATK part, so ATK, HP and Healing Bonus grow the hit's base
// by their share of it.
#include "analysis/cards/cardrows.h"

namespace {

double bonusSum(const S &s)
{
    return 1 + s.bonusHydroDMGpercent / 100 + s.bonusNormalATKDMGpercent / 100 + s.bonusDMGpercent / 100;
}

double moonglowPercent(const S &s)
{
    return 0.5 + s.weaponref * 0.5;
}

// The hit before its bonus, DEF, resistance and crit factors.
double hitBase(const S &s)
{
    double base = s.allatk * (s.hit1dmgpercent / 100);
    base += s.nereidsascensionOn
                ? (s.nereidsascensionnatkbonusdmgpercent + 0.15 * s.bonushealing) / 100 * s.allHP
                : 0.0;
    base += s.weapon == u"moonglow" ? s.allHP * moonglowPercent(s) / 100 : 0.0;
    base += s.echo4pc ? s.allatk * 35.28 / 100 : 0.0;
    base += yunjinAddendOrNaN(s);
    return base;
}

double atkHalf(const S &s, double k)
{
    return quotient(k * s.basicatk * 100 * (s.hit1dmgpercent / 100), hitBase(s));
}

// Growth of the Nereid's Ascension and Moonglow parts, already x 100.
double hpHalf(const S &s, double k)
{
    const double nereid = s.nereidsascensionOn
                              ? (s.nereidsascensionnatkbonusdmgpercent + 0.15 * s.bonushealing) * k * s.lvlhp
                              : 0.0;
    const double moonglow = s.weapon == u"moonglow" ? k * s.lvlhp * moonglowPercent(s) : 0.0;
    return quotient(nereid + moonglow, hitBase(s));
}

// Ten points of Healing Bonus add 0.15 x 10 = 1.5 % of max HP to the hit.
double healingGain(const S &s)
{
    return quotient(s.nereidsascensionOn ? 1.5 * s.allHP : 0.0, hitBase(s));
}

} // namespace

Rows kokomiRows(const S &s)
{
    const GainIncrements &atk = gainIncrements(GainStat::Atk);
    const GainIncrements &hp = gainIncrements(GainStat::HP);
    return {
        {GainStat::Atk, atkHalf(s, atk.ten), atkHalf(s, atk.roll)},
        {GainStat::HP, hpHalf(s, hp.ten), hpHalf(s, hp.roll)},
        damageBonusRow(bonusSum(s)),
        resDebuffRow(s, Element::Hydro, s.enemyHydroresv),
        {GainStat::HealingBonus, healingGain(s), std::nullopt},
    };
}
