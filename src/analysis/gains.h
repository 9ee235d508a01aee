#pragma once
#include "core/damage/damage.h"

#include <QString>
#include <QStringView>

struct MyHomePageState;

// How much an attack's expected damage grows, in percent, when one stat rises.
// Every function is a closed formula over the state's final fields as the last
// build pass left them: only the part of a hit that the stat scales grows, and
// caps are judged on the raised value alone.

// Crit-rate term of an expectation: x below 100, else 100 (NaN too). No lower
// bound, so a negative rate lowers the expectation.
double critTerm(double critRate);
// 1 + (CD / 100 x c(CR)) / 100.
double critExpectation(double critRate, double critDamage);

// after x 100 / before - 100; 0 when `before` is 0 (an immune enemy leaves
// nothing to grow), so no row shows an infinity or NaN of its own making.
double growth(double after, double before);
// part x 100 / whole; 0 when `whole` is 0.
double share(double part, double whole);
// a / b; 0 when b is 0.
double quotient(double a, double b);

// Crit Rate and Crit Damage halves for an increment in points.
double critRateGain(double critRate, double critDamage, double points);
double critDamageGain(double critRate, double critDamage, double points);
// Damage Bonus row: the bonus sum (1 + b1/100 + ...) raised by `added`.
double bonusGain(double bonusSum, double added = 0.1);
// RES debuff row: the resistance `resv` (percent after reductions) lowered by
// `points`. Immunity is read from the element's resistance multiplier, which
// stays 0 for an immune enemy whatever its reduced resistance says.
double resDebuffGain(const MyHomePageState &s, Element element, int resv, int points = 10);
// The share that mastery adds to melt or vaporize: 25E / (9(E + 1400)), both
// products whole, plus 0.15 with the Crimson Witch 4-piece.
double amplifyingBonus(qint64 mastery, bool witch4pc);
// EM half: the expected damage of an amplified hit with `points` more mastery.
double masteryGain(int mastery, int points, bool witch4pc);
// ATK ratio form: k x base ATK x 100 / total ATK.
double atkRatioGain(double k, int basicatk, double allatk);
// The Emblem of Severed Fate 4-piece's Elemental Burst DMG increment in
// percent for `points` more Energy Recharge: a quarter of them, or nothing
// once the raised recharge reaches the 75-point cap.
double emblemIncrement(bool tsuba4pc, double allER, double points);

// base x bonus sum x DEF factor x resistance multiplier x crit expectation.
double expectedHit(const MyHomePageState &s, double base, double bonusSum, double resMultiplier,
                   double critRate);

// A team buff's table looked up at a level a build record may have pushed off
// it: NaN then, so the row reads "DMG+NaN%" rather than a made-up number.
double shenheAddendOrNaN(const MyHomePageState &s);
double yunjinAddendOrNaN(const MyHomePageState &s);

// "DMG+x.x%": the translated "DMG", then the gain with one decimal, rounded
// half away from zero; a negative gain keeps its sign (DMG+-0.0%), a
// non-finite one reads NaN / Infinity / -Infinity.
QString gainNumber(double gain);
QString gainText(const QString &dmgWord, double gain);
