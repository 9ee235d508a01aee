/*
 * Builds the rows that several cards have in common by feeding a stat's fixed increments to the
 * gain formulas. A paired row evaluates its formula once per half, with the larger and the smaller
 * increment; a single row leaves the right half empty. Cards pass in their own crit rate and bonus
 * sum, because those depend on the attack.
 */
#include "analysis/cards/cardrows.h"

namespace {
const GainIncrements &inc(GainStat stat)
{
    return gainIncrements(stat);
}
} // namespace

StatGainRow atkRatioRow(const S &s)
{
    const GainIncrements &i = inc(GainStat::Atk);
    return {GainStat::Atk, atkRatioGain(i.ten, s.basicatk, s.allatk), atkRatioGain(i.roll, s.basicatk, s.allatk)};
}

StatGainRow critRateRow(const S &s, double critRate)
{
    const GainIncrements &i = inc(GainStat::CritRate);
    // The card's rate stands in for s.allCR, since burst cards such as Ayaka's add s.burstCR to
    // it.
    return {GainStat::CritRate, critRateGain(critRate, s.allCD, i.ten), critRateGain(critRate, s.allCD, i.roll)};
}

StatGainRow critDamageRow(const S &s, double critRate)
{
    const GainIncrements &i = inc(GainStat::CritDamage);
    return {GainStat::CritDamage, critDamageGain(critRate, s.allCD, i.ten),
            critDamageGain(critRate, s.allCD, i.roll)};
}

StatGainRow damageBonusRow(double bonusSum)
{
    return {GainStat::DamageBonus, bonusGain(bonusSum, inc(GainStat::DamageBonus).ten), std::nullopt};
}

StatGainRow resDebuffRow(const S &s, Element element, int resv)
{
    // The cast is exact for the increment of 10; a fractional one would be cut to whole points.
    return {GainStat::ResDebuff, resDebuffGain(s, element, resv, int(inc(GainStat::ResDebuff).ten)), std::nullopt};
}

StatGainRow masteryRow(const S &s)
{
    const GainIncrements &i = inc(GainStat::EM);
    return {GainStat::EM, masteryGain(s.allEM, int(i.ten), s.witch4pc), masteryGain(s.allEM, int(i.roll), s.witch4pc)};
}

StatGainRow emblemRechargeRow(const S &s, double bonusSum)
{
    const GainIncrements &i = inc(GainStat::EnergyRecharge);
    const auto half = [&](double points) {
        // The increment is in percent while the sum is a factor starting from 1, hence / 100: an
        // increment of 5 on a sum of 1.5 compares 1.55 with 1.5.
        return growth(bonusSum + emblemIncrement(s.tsuba4pc, s.allER, points) / 100, bonusSum);
    };
    return {GainStat::EnergyRecharge, half(i.ten), half(i.roll)};
}

int resistanceValue(const S &s, Element element)
{
    switch (element) {
    case Element::Physical: return s.enemyPhysicalresv;
    case Element::Pyro: return s.enemyPyroresv;
    case Element::Hydro: return s.enemyHydroresv;
    case Element::Cryo: return s.enemyCryoresv;
    case Element::Electro: return s.enemyElectroresv;
    case Element::Anemo: return s.enemyAnemoresv;
    case Element::Geo: return s.enemyGeoresv;
    case Element::Dendro: return s.enemyDendroresv;
    }
    // Reached just for a value outside the enumerators, as each named element has returned above.
    return 0;
}

void appendCommonRows(Rows &rows, const S &s, double critRate, double bonusSum, Element element)
{
    rows.push_back(critRateRow(s, critRate));
    rows.push_back(critDamageRow(s, critRate));
    rows.push_back(damageBonusRow(bonusSum));
    rows.push_back(resDebuffRow(s, element, resistanceValue(s, element)));
}
