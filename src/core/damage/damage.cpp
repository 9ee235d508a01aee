/*
 * Computes the damage of one hit from the page state. calcDMG starts with the flat addends of the
 * element and attack kind, adds each item's share of a stat, then multiplies the sum by the bonus,
 * defence, resistance and crit factors. Addends thus gain from each multiplier. The state is only
 * read, so its totals and reaction values must be up to date before a call. Key parsers turn texts
 * into enums and give nothing for an unknown key.
 */
#include "core/damage/damage.h"

#include "core/lookup.h"
#include "core/state/state.h"

#include <algorithm>

// Keys match exactly, including case.
std::optional<AttackKind> attackKindFromKey(QStringView key)
{
    if (key == u"normal")
        return AttackKind::Normal;
    if (key == u"charged")
        return AttackKind::Charged;
    if (key == u"plunge")
        return AttackKind::Plunge;
    if (key == u"skill")
        return AttackKind::Skill;
    if (key == u"burst")
        return AttackKind::Burst;
    if (key == u"other")
        return AttackKind::Other;
    return std::nullopt;
}

std::optional<CritMode> critModeFromKey(QStringView key)
{
    if (key == u"nc")
        return CritMode::NC;
    if (key == u"exp")
        return CritMode::Exp;
    if (key == u"c")
        return CritMode::C;
    return std::nullopt;
}

std::optional<Element> elementFromKey(QStringView key)
{
    if (key == u"physical")
        return Element::Physical;
    if (key == u"pyro")
        return Element::Pyro;
    if (key == u"hydro")
        return Element::Hydro;
    if (key == u"cryo")
        return Element::Cryo;
    if (key == u"electro")
        return Element::Electro;
    if (key == u"anemo")
        return Element::Anemo;
    if (key == u"geo")
        return Element::Geo;
    if (key == u"dendro")
        return Element::Dendro;
    return std::nullopt;
}

// The inverse of elementFromKey; a new element needs a row in both.
QStringView elementKey(Element element)
{
    switch (element) {
    case Element::Physical: return u"physical";
    case Element::Pyro: return u"pyro";
    case Element::Hydro: return u"hydro";
    case Element::Cryo: return u"cryo";
    case Element::Electro: return u"electro";
    case Element::Anemo: return u"anemo";
    case Element::Geo: return u"geo";
    case Element::Dendro: return u"dendro";
    }
    return u"physical";
}

// Equal levels with no reduction give one half: 190 / (190 + 190) at level 90. A 50 percent
// reduction halves only the enemy's term, giving 190 / (95 + 190), about 0.67. The reduction is a
// percentage, while ignoredShare is a fraction from 0 to 1.
double defFactor(int level, int enemylv, double defReductionPercent, double ignoredShare)
{
    // Past 100 percent the enemy's term would turn negative and push the factor above 1.
    const double reduction = std::clamp(defReductionPercent, 0.0, 100.0);
    return (level + 100) / ((1 - reduction / 100) * (enemylv + 100) * (1 - ignoredShare) + 100 + level);
}

double defFactor(const MyHomePageState &s, double ignoredShare)
{
    return defFactor(s.level, s.enemylv, s.enemydefdebuff, ignoredShare);
}

// The state's number is used directly as a factor, so 0.9 leaves 90 percent of the damage.
double resMultiplier(const MyHomePageState &s, Element element)
{
    switch (element) {
    case Element::Physical: return s.enemyPhysicalres;
    case Element::Pyro: return s.enemyPyrores;
    case Element::Hydro: return s.enemyHydrores;
    case Element::Cryo: return s.enemyCryores;
    case Element::Electro: return s.enemyElectrores;
    case Element::Anemo: return s.enemyAnemores;
    case Element::Geo: return s.enemyGeores;
    case Element::Dendro: return s.enemyDendrores;
    }
    return 0.0;
}

double elementBonus(const MyHomePageState &s, Element element)
{
    switch (element) {
    case Element::Physical: return s.bonusPhysicalDMGpercent;
    case Element::Pyro: return s.bonusPyroDMGpercent;
    case Element::Hydro: return s.bonusHydroDMGpercent;
    case Element::Cryo: return s.bonusCryoDMGpercent;
    case Element::Electro: return s.bonusElectroDMGpercent;
    case Element::Anemo: return s.bonusAnemoDMGpercent;
    case Element::Geo: return s.bonusGeoDMGpercent;
    case Element::Dendro: return s.bonusDendroDMGpercent;
    }
    return 0.0;
}

double kindBonus(const MyHomePageState &s, AttackKind kind)
{
    switch (kind) {
    case AttackKind::Normal: return s.bonusNormalATKDMGpercent;
    case AttackKind::Charged: return s.bonusChargedATKDMGpercent;
    case AttackKind::Plunge: return s.bonusPlungeATKDMGpercent;
    case AttackKind::Skill: return s.bonusSkillDMGpercent;
    case AttackKind::Burst: return s.bonusBurstDMGpercent;
    case AttackKind::Other: return 0.0;
    }
    return 0.0;
}

double bonusFactor(const MyHomePageState &s, Element element, AttackKind kind)
{
    // Bonuses add up before they multiply: 40 for the element, 20 for the kind and 10 general give
    // 1.7, not 1.4 * 1.2 * 1.1.
    return 1 + elementBonus(s, element) / 100 + kindBonus(s, kind) / 100 + s.bonusDMGpercent / 100;
}

double clampCritRate(double critRate)
{
    // Written out rather than std::clamp so a NaN rate stays NaN visibly.
    if (critRate > 100)
        return 100;
    if (critRate < 0)
        return 0;
    return critRate;
}

// Crit damage 100 and rate 50 give 1 for NC, 2 for C and 1.5 for Exp. The rate is not limited
// here, so the caller clamps it first.
double critFactor(CritMode mode, double critDamage, double critRate)
{
    switch (mode) {
    case CritMode::NC: return 1;
    case CritMode::C: return 1 + critDamage / 100;
    case CritMode::Exp: return 1 + (critDamage / 100 * critRate) / 100;
    }
    return 1;
}

double quillAddend(const MyHomePageState &s)
{
    if (!s.shenheepressOn && !s.shenheeholdOn)
        return 0.0;
    // The table entry is a percentage of shenheatk: 80 with 3000 gives 2400. A level the table
    // lacks adds nothing.
    return s.shenheatk * lookup(s.shenheetable, s.shenheelv).value_or(0.0) / 100;
}

double yunjinAddend(const MyHomePageState &s)
{
    if (!s.yunjinqOn)
        return 0.0;
    // Each lookup falls back to 0 separately, so one missing entry still leaves the other's share.
    const double burst = lookup(s.yunjinqtable, s.yunjinqlv).value_or(0.0);
    const double party = lookup(s.yunjinpartytable, s.yunjinpartynum).value_or(0.0);
    return s.yunjindef * (burst + party) / 100;
}

double redhornAddend(const MyHomePageState &s)
{
    if (s.weapon != u"redhorn")
        return 0.0;
    // The share of alldef is 40 percent at weaponref 1 and 80 percent at 5.
    return s.alldef * (30 + 10 * s.weaponref) / 100;
}

double moonglowAddend(const MyHomePageState &s)
{
    if (s.weapon != u"moonglow")
        return 0.0;
    // The share of allHP is 1 percent at weaponref 1 and 3 percent at 5.
    return s.allHP * (0.5 + 0.5 * s.weaponref) / 100;
}

// The crit mode picks the addend itself, and calcDMG applies the crit factor on top. With allatk
// 2000 the addend is 0 for NC, 705.6 for Exp and 1400 for C.
double echoAddend(const MyHomePageState &s, CritMode mode)
{
    if (!s.echo4pc)
        return 0.0;
    switch (mode) {
    case CritMode::NC: return 0.0;
    case CritMode::Exp: return s.allatk * 35.28 / 100;
    case CritMode::C: return s.allatk * 70 / 100;
    }
    return 0.0;
}

// An allEM of 800 at weaponref 1 gives 800 * 160 / 100 = 1280. The 64-bit product leaves room that
// an int might not have.
double hunterAddend(const MyHomePageState &s)
{
    if (s.weapon != u"hunter" || !s.hunterpassiveOn)
        return 0.0;
    // The product is whole; only the division makes it a real number.
    return double(qint64(s.allEM) * (120 + 40 * s.weaponref)) / 100;
}

// Electro and Dendro take amounts already worked out in the state, whereas the Cryo one is
// computed on each call.
double elementAddend(const MyHomePageState &s, Element element)
{
    switch (element) {
    case Element::Electro: return s.aggravatebaseDMG;
    case Element::Dendro: return s.spreadbaseDMG;
    case Element::Cryo: return quillAddend(s);
    default: return 0.0;
    }
}

// Adds into the running base rather than returning a separate sum, because grouping floating-point
// additions differently can change the last bits. Kinds other than Normal and Charged pass through
// unchanged.
double addKindAddends(const MyHomePageState &s, AttackKind kind, CritMode mode, double base)
{
    switch (kind) {
    case AttackKind::Normal:
        base += yunjinAddend(s);
        base += redhornAddend(s);
        base += moonglowAddend(s);
        base += echoAddend(s, mode);
        break;
    case AttackKind::Charged:
        base += redhornAddend(s);
        base += hunterAddend(s);
        break;
    default:
        break;
    }
    return base;
}

namespace {

// Ratios are percentages, so 150 with an allatk of 2000 gives 3000; a "fix" item is a flat amount.
// An unknown type adds 0 without any report.
double scaledStat(const MyHomePageState &s, const BaseSectionItem &item)
{
    const QString &t = item.type;
    if (t == u"allatk")
        return item.ratio / 100 * s.allatk;
    if (t == u"alldef")
        return item.ratio / 100 * s.alldef;
    if (t == u"allHP")
        return item.ratio / 100 * s.allHP;
    if (t == u"allEM")
        return item.ratio / 100 * s.allEM;
    if (t == u"fix")
        return item.ratio;
    return 0.0;
}

} // namespace

double calcDMG(const MyHomePageState &s, const QList<BaseSectionItem> &items, Element element,
               AttackKind kind, CritMode mode)
{
    // Addends one by one in their fixed order, then the terms in list order,
    // so the sum is the same to the last bit wherever it is formed this way.
    double base = addKindAddends(s, kind, mode, elementAddend(s, element));
    // The clamp means a crit rate above 100 cannot lift the expected value beyond a certain crit.
    const double crit = critFactor(mode, s.allCD, clampCritRate(s.allCR));
    for (const BaseSectionItem &item : items)
        base += scaledStat(s, item);
    // A base of 4000 with bonus 1.5, defence 0.5, resistance 0.9 and crit 2 gives 5400. The
    // brackets fix the order of rounding, so regrouping may alter the last bits.
    return base * bonusFactor(s, element, kind) * (defFactor(s) * resMultiplier(s, element)) * crit;
}

std::optional<double> calcDMG(const MyHomePageState &s, const QList<BaseSectionItem> &items,
                              QStringView element, AttackKind kind, CritMode mode)
{
    const auto e = elementFromKey(element);
    // An unknown element yields nothing, which callers can tell from a real result of 0.
    if (!e)
        return std::nullopt;
    return calcDMG(s, items, *e, kind, mode);
}
