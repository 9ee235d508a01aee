/*
 * Turns a rise in one stat into the percentage by which an attack's expected damage grows. The
 * crit and bonus gains work out a factor before and after the rise and pass both to growth, while
 * the ATK form puts just the added part over the total through share. The zero guards answer 0 for
 * a zero divisor but let NaN through, so a failed table lookup still shows in a result built on
 * it. No function keeps state between calls.
 */
#include "analysis/gains.h"

#include "core/data/enemies.h"
#include "core/format/format.h"
#include "core/lookup.h"
#include "core/state/state.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

double critTerm(double critRate)
{
    return critRate < 100 ? critRate : 100.0;
}

double critExpectation(double critRate, double critDamage)
{
    return 1 + (critDamage / 100 * critTerm(critRate)) / 100;
}

double growth(double after, double before)
{
    if (before == 0)
        return 0.0;
    return after * 100 / before - 100;
}

double share(double part, double whole)
{
    if (whole == 0)
        return 0.0;
    return part * 100 / whole;
}

double quotient(double a, double b)
{
    if (b == 0)
        return 0.0;
    return a / b;
}

double critRateGain(double critRate, double critDamage, double points)
{
    // The cap sits inside the expectation, so points past 100 add nothing: at 95 crit rate and 100
    // crit damage, 10 points move the factor from 1.95 to 2, a gain of about 2.56.
    return growth(critExpectation(critRate + points, critDamage), critExpectation(critRate, critDamage));
}

double critDamageGain(double critRate, double critDamage, double points)
{
    return growth(critExpectation(critRate, critDamage + points), critExpectation(critRate, critDamage));
}

double bonusGain(double bonusSum, double added)
{
    return growth(bonusSum + added, bonusSum);
}

double resDebuffGain(const MyHomePageState &s, Element element, int resv, int points)
{
    if (resMultiplier(s, element) == 0)
        return 0.0;
    const double before = enemyresvtores(resv);
    // This guard protects the division below, since the divisor comes from resv and not from the
    // multiplier tested above.
    if (before == 0)
        return 0.0;
    return enemyresvtores(resv - points) / before * 100 - 100;
}

double amplifyingBonus(qint64 mastery, bool witch4pc)
{
    // Whole products, divided as reals; 64 bits so a typed-in mastery cannot wrap.
    const double bonus = double(25 * mastery) / double(9 * (mastery + 1400));
    return witch4pc ? bonus + 0.15 : bonus;
}

double masteryGain(int mastery, int points, bool witch4pc)
{
    // Mastery is widened before the points are added, so the sum cannot overflow int.
    const double raised = 1 + amplifyingBonus(qint64(mastery) + points, witch4pc);
    const double now = 1 + amplifyingBonus(mastery, witch4pc);
    if (now == 0)
        return 0.0;
    return raised / now * 100 - 100;
}

double atkRatioGain(double k, int basicatk, double allatk)
{
    return share(k * basicatk, allatk);
}

double emblemIncrement(bool tsuba4pc, double allER, double points)
{
    // All of the increment or none of it: a NaN quotient is not "75 or more".
    if (!tsuba4pc || (allER + points) / 4 >= 75)
        return 0.0;
    // From 280 recharge, 10 points reach 290 / 4 = 72.5 and give 2.5; from 290 they reach exactly
    // 75 and give 0.
    return points / 4;
}

double expectedHit(const MyHomePageState &s, double base, double bonusSum, double resMultiplier, double critRate)
{
    return base * bonusSum * defFactor(s) * resMultiplier * critExpectation(critRate, s.allCD);
}

double shenheAddendOrNaN(const MyHomePageState &s)
{
    // With both switches off the table is not read, so a level outside it cannot produce NaN.
    if (!s.shenheepressOn && !s.shenheeholdOn)
        return 0.0;
    const auto rate = lookup(s.shenheetable, s.shenheelv);
    return rate ? s.shenheatk * *rate / 100 : kNaN;
}

double yunjinAddendOrNaN(const MyHomePageState &s)
{
    if (!s.yunjinqOn)
        return 0.0;
    const auto burst = lookup(s.yunjinqtable, s.yunjinqlv);
    const auto party = lookup(s.yunjinpartytable, s.yunjinpartynum);
    // One missing rate is enough for NaN, because the result needs their sum.
    if (!burst || !party)
        return kNaN;
    return s.yunjindef * (*burst + *party) / 100;
}

QString gainNumber(double gain)
{
    // formatOneDecimal keeps the sign of a negative zero: -1.4e-14 reads "-0.0".
    return formatOneDecimal(gain);
}

QString gainText(const QString &dmgWord, double gain)
{
    return dmgWord + u'+' + gainNumber(gain) + u'%';
}
