// Yoimiya: one loop of her five normal hits under Teika Fire Dance, hits 1
// and 4 counted twice, as Pyro normal-attack damage.
#include "analysis/cards/cardrows.h"

namespace {

double bonusSum(const S &s)
{
    return 1 + s.bonusPyroDMGpercent / 100 + s.bonusNormalATKDMGpercent / 100 + s.bonusDMGpercent / 100;
}

// Only the multiplier part grows: the Echoes and Yun Jin addends of the main
// screen's loop keep their current values.
double atkHalf(const S &s, double k)
{
    const double loop = (2 * s.hit1dmgpercent + s.hit2dmgpercent + s.hit3dmgpercent + 2 * s.hit4dmgpercent +
                         s.hit5dmgpercent) / 100;
    const double delta = expectedHit(s, k * s.basicatk * loop * (s.teikafiredancebonuspercent / 100), bonusSum(s),
                                     s.enemyPyrores, s.allCR);
    return share(delta, s.teikafiredanceallhitdmg.exp);
}

} // namespace

Rows yoimiyaRows(const S &s)
{
    const GainIncrements &atk = gainIncrements(GainStat::Atk);
    Rows rows{{GainStat::Atk, atkHalf(s, atk.ten), atkHalf(s, atk.roll)}};
    appendCommonRows(rows, s, s.allCR, bonusSum(s), Element::Pyro);
    return rows;
}
