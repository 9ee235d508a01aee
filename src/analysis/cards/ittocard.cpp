// Itto: Arataki Kesagiri combo slash, Geo in Royal Descent and Physical
// otherwise. Crimson Oni and Redhorn add DEF-scaled parts to its base, so
// neither ATK nor DEF grows it by the plain ratio.
#include "analysis/cards/cardrows.h"

namespace {

Element element(const S &s)
{
    return s.royaldescentOn ? Element::Geo : Element::Physical;
}

double bonusSum(const S &s)
{
    return 1 + elementBonus(s, element(s)) / 100 + s.bonusChargedATKDMGpercent / 100 + s.bonusDMGpercent / 100;
}

// The slash's base for an ATK and a DEF: the multiplier part and the flat parts.
double slashBase(const S &s, double atk, double def)
{
    double base = atk * s.aratakikesagiricomboslashdmgpercent / 100;
    if (s.bloodlineofthecrimsononiOn)
        base += 0.35 * def;
    if (s.weapon == u"redhorn")
        base += def * (10 * s.weaponref + 30) / 100;
    return base;
}

double atkHalf(const S &s, double k)
{
    return share(k * s.basicatk * s.aratakikesagiricomboslashdmgpercent / 100, slashBase(s, s.allatk, s.alldef));
}

// More DEF grows the flat parts and, in Royal Descent, ATK as well.
double defHalf(const S &s, double k)
{
    const double def = k * s.lvldef;
    const double atk = s.royaldescentOn ? k * s.lvldef * s.royaldescentbeholdittotheevildef2atkpercent / 100 : 0.0;
    return growth(slashBase(s, s.allatk + atk, s.alldef + def), slashBase(s, s.allatk, s.alldef));
}

} // namespace

Rows ittoRows(const S &s)
{
    const GainIncrements &atk = gainIncrements(GainStat::Atk);
    const GainIncrements &def = gainIncrements(GainStat::Def);
    Rows rows{{GainStat::Atk, atkHalf(s, atk.ten), atkHalf(s, atk.roll)}};
    appendCommonRows(rows, s, s.allCR, bonusSum(s), element(s));
    rows.push_back({GainStat::Def, defHalf(s, def.ten), defHalf(s, def.roll)});
    return rows;
}
