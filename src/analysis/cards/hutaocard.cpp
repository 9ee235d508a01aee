// Hu Tao: her charged attack, Pyro under Paramita Papilio and Physical
// otherwise. More HP raises her ATK through Staff of Homa and Paramita.
#include "analysis/cards/cardrows.h"

#include "core/data/talents.h"

#include <limits>

namespace {

Element element(const S &s)
{
    return s.paramitapapilioOn ? Element::Pyro : Element::Physical;
}

double bonusSum(const S &s)
{
    return 1 + elementBonus(s, element(s)) / 100 + s.bonusChargedATKDMGpercent / 100 + s.bonusDMGpercent / 100;
}

// The ATK that k x base HP more adds. Paramita's share counts whole while her
// current bonus is within 4 x base ATK, even where the increase would carry
// it past that cap.
double hpHalf(const S &s, double k)
{
    double atk = s.allatk;
    const bool homa = s.weapon == u"homa";
    if (homa)
        atk += k * s.lvlhp * (0.6 + 0.2 * s.weaponref) / 100;
    if (homa && s.lowhpOn)
        atk += k * s.lvlhp * (0.8 + 0.2 * s.weaponref) / 100;
    if (s.paramitapapilioOn) {
        const std::optional<double> percent = talentValue(u"hutao", u"paramita atk increase", s.eskilllv);
        if (!percent)
            return std::numeric_limits<double>::quiet_NaN();
        // A NaN current bonus counts as over the cap.
        if (!(s.allHP * *percent / 100 > 4 * s.basicatk))
            atk += k * s.lvlhp * *percent / 100;
    }
    return growth(atk, s.allatk);
}

} // namespace

Rows hutaoRows(const S &s)
{
    const GainIncrements &hp = gainIncrements(GainStat::HP);
    Rows rows{atkRatioRow(s)};
    appendCommonRows(rows, s, s.allCR, bonusSum(s), element(s));
    rows.push_back(masteryRow(s));
    rows.push_back({GainStat::HP, hpHalf(s, hp.ten), hpHalf(s, hp.roll)});
    return rows;
}
