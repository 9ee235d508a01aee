/*
 * Computes the Physical damage of the generic attacks by walking one table whose rows name the
 * multiplier to read, the triple to write and the addends that apply. The base amount of each row
 * is multiplied by the bonus, defence and resistance factors and, where it applies, by crit. The
 * two list functions expose table columns in row order, so equal indexes mean the same attack.
 * Crit, bonuses, resistances and multipliers must already be in the state.
 */
#include "main_screen/stats/genericattacks.h"

#include "core/state/state.h"
#include "main_screen/stats/addends.h"
#include "main_screen/stats/phases.h"

namespace {

struct GenericAttack {
    double MyHomePageState::*multiplier;
    DamageTriple MyHomePageState::*result;
    AttackKind kind;
    bool echoes;
    EchoesShares echoesShares;
    bool redhorn;
    bool zhongli;
    bool yunjin;
};

using S = MyHomePageState;
constexpr EchoesShares none{};

// In the order they are computed. Normal hits take every addend, the charged
// forms Redhorn and Zhongli, the plunges Zhongli only, the aimed shot none.
const GenericAttack attacks[] = {
    {&S::hit1dmgpercent, &S::hit1dmg, AttackKind::Normal, true, echoesUsual, true, true, true},
    {&S::hit2dmgpercent, &S::hit2dmg, AttackKind::Normal, true, echoesLaterGenericHits, true, true, true},
    {&S::hit3dmgpercent, &S::hit3dmg, AttackKind::Normal, true, echoesLaterGenericHits, true, true, true},
    {&S::hit4dmgpercent, &S::hit4dmg, AttackKind::Normal, true, echoesLaterGenericHits, true, true, true},
    {&S::hit5dmgpercent, &S::hit5dmg, AttackKind::Normal, true, echoesLaterGenericHits, true, true, true},
    {&S::hit6dmgpercent, &S::hit6dmg, AttackKind::Normal, true, echoesLaterGenericHits, true, true, true},
    {&S::chargedattackdmgpercent, &S::chargedatkdmg, AttackKind::Charged, false, none, true, true, false},
    {&S::chargedattackspinningdmgpercent, &S::chargedattackspinningdmg, AttackKind::Charged, false, none, true, true, false},
    {&S::chargedattackfinaldmgpercent, &S::chargedattackfinaldmg, AttackKind::Charged, false, none, true, true, false},
    {&S::aimdmgpercent, &S::aimdmg, AttackKind::Charged, false, none, false, false, false},
    {&S::plungedmgpercent, &S::plungedmg, AttackKind::Plunge, false, none, false, true, false},
    {&S::lplungedmgpercent, &S::lplungedmg, AttackKind::Plunge, false, none, false, true, false},
    {&S::hplungedmgpercent, &S::hplungedmg, AttackKind::Plunge, false, none, false, true, false},
};

// Scaling term, then the addends in their fixed order; only Echoes depends on
// the mode.
double baseAmount(const S &s, const GenericAttack &a, CritMode mode)
{
    // Multipliers are percentages: 2000 ATK at 50 give 1000. The addends join before the caller
    // applies its factors, so bonus, crit, defence and resistance scale them too.
    double base = s.allatk * (s.*a.multiplier) / 100;
    if (a.echoes)
        base += echoesAddend(s, mode, a.echoesShares);
    if (a.redhorn)
        base += redhornAddend(s);
    if (a.zhongli)
        base += zhongliAddend(s);
    if (a.yunjin)
        base += yunjinAddend(s);
    return base;
}

} // namespace

const std::vector<double MyHomePageState::*> &genericAttackMultipliers()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A new table row appears here by itself.
    static const std::vector<double S::*> fields = [] {
        std::vector<double S::*> out;
        for (const GenericAttack &a : attacks)
            out.push_back(a.multiplier);
        return out;
    }();
    return fields;
}

const std::vector<DamageTriple MyHomePageState::*> &genericAttackResults()
{
    static const std::vector<DamageTriple S::*> fields = [] {
        std::vector<DamageTriple S::*> out;
        for (const GenericAttack &a : attacks)
            out.push_back(a.result);
        return out;
    }();
    return fields;
}

void computeGenericAttacks(MyHomePageState &s)
{
    const double def = defFactor(s);
    // This is the damage multiplier, not the percentage in enemyPhysicalresv. It is 0 for an
    // immune enemy.
    const double res = s.enemyPhysicalres;
    // The expectation's crit rate is capped at 100 and, like every other
    // expectation, floored at 0: a negative rate must not push it below the
    // no-crit value.
    const double expCrit = critFactor(CritMode::Exp, s.allCD, clampCritRate(s.allCR));
    for (const GenericAttack &a : attacks) {
        const double bonus = bonusFactor(s, Element::Physical, a.kind);
        DamageTriple &t = s.*a.result;
        // The base is worked out anew for each mode because of Echoes, so the crit value is not
        // simply the no-crit value times the crit factor. An allCD of 150 makes that factor 2.5.
        t.c = baseAmount(s, a, CritMode::C) * (1 + s.allCD / 100) * bonus * def * res;
        t.nc = baseAmount(s, a, CritMode::NC) * bonus * def * res;
        t.exp = baseAmount(s, a, CritMode::Exp) * bonus * def * res * expCrit;
    }
}
