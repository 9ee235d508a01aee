/*
 * Turns Elemental Mastery, character level, set flags and enemy resistances into reaction percents
 * and damages, written back into the shared state. computeReactions first stores three mastery
 * terms, then combines them with the set bonuses into percents, and multiplies these by the base
 * value of the level where a damage is wanted. Vaporize and melt end at a percent. The inputs must
 * be final before the call, because nothing here recomputes them.
 */
#include "main_screen/stats/reactions.h"

#include "core/lookup.h"
#include "core/state/state.h"
#include "main_screen/stats/phases.h"

#include <algorithm>

namespace {

// factor x EM / (divisor x (EM + offset)), numerator and denominator taken
// in whole numbers. A negative mastery (a manual adjustment can bring one)
// counts as 0: the terms would otherwise pass through a division by zero and
// change sign below it.
double masteryTerm(int em, qint64 factor, qint64 divisor, qint64 offset)
{
    // Held as qint64 so that the products below are formed in 64 bits and a very large mastery
    // does not overflow int.
    const qint64 m = std::max(em, 0);
    // With em 700 and 25, 9, 1400 this is 17500 / 18900, about 0.926; with em 0 it is 0.
    return double(factor * m) / double(divisor * (m + offset));
}

} // namespace

double reactionBaseValue(const MyHomePageState &s)
{
    // A level missing from the table gives 0, which zeroes the damages built on it instead of
    // stopping the pass.
    return lookup(s.reactionleveltable, std::clamp(s.level, 1, 90)).value_or(0.0);
}

void computeReactions(MyHomePageState &s)
{
    s.basicmeltpercent = masteryTerm(s.allEM, 25, 9, 1400);
    s.basicsuperconductpercent = masteryTerm(s.allEM, 16, 1, 2000);
    s.basicquikenpercent = masteryTerm(s.allEM, 5, 1, 1200);

    const double thunderbird = s.thunderbird4pc ? 0.4 : 0.0;
    const double witch = s.witch4pc ? 0.4 : 0.0;
    const double quicken = s.basicquikenpercent;
    const double transform = s.basicsuperconductpercent;
    const double amplify = s.basicmeltpercent;
    const double L = reactionBaseValue(s);

    // Percents are stored times 100 and divided by 100 again in the damage. At EM 0 with the set
    // active this is 120, so aggravate adds L * 2.0 * 1.15 * 1.2.
    s.aggravateDMGpercent = 100 * (1 + quicken + (s.thunderbird4pc ? 0.2 : 0.0));
    s.aggravatebaseDMG = s.aggravateOn ? L * 2.0 * 1.15 * s.aggravateDMGpercent / 100 : 0.0;
    s.spreadDMGpercent = 100 * (1 + quicken);
    s.spreadbaseDMG = s.spreadOn ? L * 2.0 * 1.25 * s.spreadDMGpercent / 100 : 0.0;

    s.superconductDMGpercent = 100 * (1 + transform + thunderbird);
    s.superconductDMG = L * s.superconductDMGpercent / 100 * s.enemyCryores;
    s.overloadDMGpercent = 100 * (1 + transform + thunderbird + witch);
    s.overloadDMG = L * 4.0 * s.overloadDMGpercent / 100 * s.enemyPyrores;
    s.bloomDMGpercent = 100 * (1 + transform);
    s.bloomDMG = L * 4.0 * s.bloomDMGpercent / 100 * s.enemyDendrores;
    s.hyperbloomDMGpercent = 100 * (1 + transform + thunderbird);
    s.hyperbloomDMG = L * 6.0 * s.hyperbloomDMGpercent / 100 * s.enemyDendrores;
    s.burgeonDMGpercent = 100 * (1 + transform + witch);
    s.burgeonDMG = L * 6.0 * s.burgeonDMGpercent / 100 * s.enemyDendrores;
    s.electrochargedDMGpercent = 100 * (1 + transform + thunderbird);
    s.electrochargedDMG = L * 2.4 * s.electrochargedDMGpercent / 100 * s.enemyElectrores;
    s.shatteredDMGpercent = 100 * (1 + transform);
    s.shatteredDMG = L * 3.0 * s.shatteredDMGpercent / 100 * s.enemyPhysicalres;

    if (s.oceanhued4pc)
        s.oceanbubbleDMG = 27000 * s.enemyPhysicalres;

    s.vaporizeDMGpercent = 100 * (1 + amplify + (s.witch4pc ? 0.15 : 0.0));
    s.meltDMGpercent = 100 * (1 + amplify + (s.witch4pc ? 0.15 : 0.0));

    s.swirlDMGpercent = 100 * (1 + transform);
    s.swirlDMGonHydro = L * 1.2 * s.swirlDMGpercent / 100 * s.enemyHydrores;
    s.swirlDMGonPyro = L * 1.2 * s.swirlDMGpercent / 100 * s.enemyPyrores;
    s.swirlDMGonElectro = L * 1.2 * s.swirlDMGpercent / 100 * s.enemyElectrores;
    s.swirlDMGonCryo = L * 1.2 * s.swirlDMGpercent / 100 * s.enemyCryores;
}
