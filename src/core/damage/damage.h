#pragma once
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

struct MyHomePageState;

// The attack kind selects the kind's DMG bonus and its addends; Other has neither.
enum class AttackKind { Normal, Charged, Plunge, Skill, Burst, Other };
// Which of a hit's three values: no crit, expectation, crit.
enum class CritMode { NC, Exp, C };
// The element of a hit selects its DMG bonus, resistance multiplier and addend.
enum class Element { Physical, Pyro, Hydro, Cryo, Electro, Anemo, Geo, Dendro };

// Keys as the data tables and build records spell them ("normal", "nc", "pyro").
std::optional<AttackKind> attackKindFromKey(QStringView key);
std::optional<CritMode> critModeFromKey(QStringView key);
std::optional<Element> elementFromKey(QStringView key);
QStringView elementKey(Element element);

// One scaling term of an attack: `ratio` percent of the stat named by `type`
// ("allatk", "alldef", "allHP", "allEM"), or the flat amount `ratio` for "fix".
// Any other type scales nothing.
struct BaseSectionItem {
    explicit BaseSectionItem(double ratio) : ratio(ratio) {}
    BaseSectionItem(double ratio, QString type) : ratio(ratio), type(std::move(type)) {}
    double ratio = 0.0;
    QString type = QStringLiteral("allatk");
};

// ---- Factors every damage computation shares ----

// (level + 100) / ((1 - R / 100) x (enemylv + 100) x (1 - ignoredShare) + 100 + level)
// with R the DEF reduction clamped to 0..100 %: a reduction above 100 % (a
// constellation stacked on a full slider) must never beat an enemy without DEF.
// ignoredShare is the part of the remaining DEF an attack ignores (0.6 = 60 %).
double defFactor(int level, int enemylv, double defReductionPercent, double ignoredShare = 0.0);
// The same with the state's `level`, `enemylv` and `enemydefdebuff`.
double defFactor(const MyHomePageState &s, double ignoredShare = 0.0);

// The state's resistance multiplier of an element (`enemyPyrores`, ...).
double resMultiplier(const MyHomePageState &s, Element element);
// The element DMG bonus in percent (`bonusPyroDMGpercent`, ...).
double elementBonus(const MyHomePageState &s, Element element);
// The attack-kind DMG bonus in percent (`bonusNormalATKDMGpercent`, ...; 0 for Other).
double kindBonus(const MyHomePageState &s, AttackKind kind);
// 1 + E / 100 + K / 100 + bonusDMGpercent / 100.
double bonusFactor(const MyHomePageState &s, Element element, AttackKind kind);

// Crit rate of an expectation clamped to 0..100.
double clampCritRate(double critRate);
// 1 for NC, 1 + critDamage / 100 for C, 1 + (critDamage / 100 x critRate) / 100
// for Exp. critRate is used as given: callers clamp or cap it as their hit says.
double critFactor(CritMode mode, double critDamage, double critRate);

// ---- Addends of the base amount, each 0 while its condition does not hold ----

// Shenhe's quills on Cryo hits: once, whichever of her skill switches is on.
// A skill level outside her table adds nothing.
double quillAddend(const MyHomePageState &s);
// Yun Jin's burst on normal attacks; a level or party count outside the
// tables counts that part as 0.
double yunjinAddend(const MyHomePageState &s);
// Redhorn Stonethresher (normal and charged), Everlasting Moonglow (normal).
double redhornAddend(const MyHomePageState &s);
double moonglowAddend(const MyHomePageState &s);
// Echoes of an Offering 4-piece on normal attacks: nothing without a crit
// roll, 35.28 % of ATK in the expectation, 70 % on a crit.
double echoAddend(const MyHomePageState &s, CritMode mode);
// Hunter's Path on charged attacks.
double hunterAddend(const MyHomePageState &s);
// The element's addend: aggravate (electro), spread (dendro), quills (cryo).
double elementAddend(const MyHomePageState &s, Element element);
// `base` plus the attack kind's addends, added one by one in their fixed order
// (normal: Yun Jin, Redhorn, Moonglow, Echoes; charged: Redhorn, Hunter's Path).
double addKindAddends(const MyHomePageState &s, AttackKind kind, CritMode mode, double base = 0.0);

// ---- One version of one hit ----

// Base amount (element addend, kind addends, then the items in order) x bonus
// factor x (DEF factor x resistance multiplier) x crit factor, with the crit
// rate of the expectation clamped to 0..100. Reads the state, writes nothing.
double calcDMG(const MyHomePageState &s, const QList<BaseSectionItem> &items, Element element,
               AttackKind kind, CritMode mode);
// With an element key; nothing for a key that is no element.
std::optional<double> calcDMG(const MyHomePageState &s, const QList<BaseSectionItem> &items,
                              QStringView element, AttackKind kind, CritMode mode);
