// Raiden: Musou no Hitotachi, Electro burst damage. Energy Recharge feeds
// three things at once: Engulfing Lightning's ATK, the Emblem 4-piece's burst
// bonus and her own Electro bonus; the first two are capped, judged on the
// raised recharge.
#include "analysis/cards/cardrows.h"

namespace {

double bonusSum(const S &s)
{
    return 1 + s.bonusElectroDMGpercent / 100 + s.bonusBurstDMGpercent / 100 + s.bonusDMGpercent / 100;
}

// ATK that Engulfing Lightning adds for `points` more recharge; nothing once
// the raised recharge reaches the passive's cap. Only the flag decides.
double engulfingAtk(const S &s, double points, bool tenPercent)
{
    if (!s.engulfinglightningpassive1On)
        return 0.0;
    const int rate = 7 * s.weaponref + 21;
    const int cap = 10 * s.weaponref + 70;
    const double raised = (s.allER + points - 100) * rate / 100;
    if (!(raised < cap))
        return 0.0;
    const double atkPercent = tenPercent ? (70 * s.weaponref + 210) / 100.0 : points * rate / 100;
    return s.basicatk / 100.0 * atkPercent;
}

double rechargeHalf(const S &s, double points, bool tenPercent)
{
    const double atk = engulfingAtk(s, points, tenPercent);
    const double emblem = emblemIncrement(s.tsuba4pc, s.allER, points);
    const double own = 0.4 * points / 100;
    const double sum = bonusSum(s);
    return growth((s.allatk + atk) * (sum + emblem / 100 + own), s.allatk * sum);
}

} // namespace

Rows raidenRows(const S &s)
{
    const GainIncrements &er = gainIncrements(GainStat::EnergyRecharge);
    Rows rows{atkRatioRow(s)};
    appendCommonRows(rows, s, s.allCR + s.burstCR, bonusSum(s), Element::Electro);
    rows.push_back({GainStat::EnergyRecharge, rechargeHalf(s, er.ten, true), rechargeHalf(s, er.roll, false)});
    return rows;
}
