// Xiangling: a Pyro polearm user. Guoba, the Pyronado and the Oil Meets Fire
// blast all crit at the burst crit rate too; the spinning Pyronado does not
// get the constellation 6 Pyro bonus that the swings do.
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"
#include "main_screen/characters/combototal.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;

// Hook for the spinning Pyronado's attack row. The constellation 6 bonus is already among the
// hit's parts when this runs, so it takes the same 15 points off again. The crit mode is unnamed
// because the correction does not depend on it.
void withoutC6(const S &s, CritMode, HitParts &p)
{
    // elementBonus counts percentage points: 61.6 with the switch on goes back to 46.6. With the
    // switch off there is nothing to undo, so the value must stay as it is.
    if (s.xianglingc6On)
        p.elementBonus -= 15;
}

// Takes the place of a talent multiplier: the Oil Meets Fire row has a null percent field and
// names this function instead. 2000 ATK gives 1500. The same 75 is written as fixed text in the
// row's label, so the two must change together.
double oilMeetsFireScaling(const S &s)
{
    return s.allatk * 75 / 100;
}

// A function and not a value, because the unit is built once while the switch can change later;
// shownOnlyWhen takes it as the condition for the blast's rows.
bool c2On(const S &s)
{
    return s.xianglingc2On;
}

// A vaporize row of a triple other than its tile's title.
template <DamageTriple S::*values>
DamageTriple vaporized(const S &s)
{
    // The member access binds tighter than the multiplication, so the triple is fetched first and
    // then scaled as a whole. A vaporizeDMGpercent of 120 gives a factor of 1.5 * 120 / 100 = 1.8.
    return s.*values * (1.5 * s.vaporizeDMGpercent / 100);
}

// Takes a plain function pointer, which a lambda with captures could not become. That is why
// vaporized gets its member as a template argument: each member yields a function of its own.
PanelItem vaporizeOf(DamageTriple (*values)(const S &), Shades shades)
{
    // The label shows the factor as a percentage, so it is not divided by 100: 120 prints as 180
    // where vaporized multiplies by 1.8. The 1.5 has to be the same in both places.
    return damageRow({labelKey(QStringLiteral("Vaporize")), labelLiteral(QStringLiteral(":(")),
                      labelFigure([](const S &s) { return formatOneDecimal(1.5 * s.vaporizeDMGpercent); }),
                      labelLiteral(QStringLiteral("%)"))},
                     shades, values)
        .withLabelColour(swatchColor(Swatch::Red));
}

// Has no state to read, so it stores field pointers, field names and functions that are resolved
// against a state later. A figure worked out here would stay fixed for the life of the unit.
CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("xiangling");
    u.multipliers = hitAndPlungeMultipliers(5);
    // Appended after the shared hit and plunge entries. These are the percent fields that the
    // attack rows and the panel labels below point at.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::chargedattackdmgpercent, u"ChargedAttackDMG", NormalAttack},
        {&S::guobaattackdmgpercent, u"Guoba Attack DMG", Skill},
        {&S::pyronado1hitswingdmgpercent, u"Pyronado 1hit Swing DMG", Burst},
        {&S::pyronado2hitswingdmgpercent, u"Pyronado 2hit Swing DMG", Burst},
        {&S::pyronado3hitswingdmgpercent, u"Pyronado 3hit Swing DMG", Burst},
        {&S::pyronadodmgpercent, u"Pyronado DMG", Burst},
    });
    // Shortens the three swing rows, which differ in nothing but their fields. The spinning
    // Pyronado cannot use it, since its row must go on past the crit rate to name the withoutC6
    // hook.
    const auto burst = [](DamageTriple S::*result, double S::*percent) {
        return AttackRow{result, percent, Element::Pyro, AttackKind::Burst, {}, CritRate::AllPlusBurst};
    };
    // The entries are filled by position, so a late entry such as a scaling function or hook
    // forces the ones before it to be written out, even the null scaling. The physical hits of the
    // normal panel have no row here.
    u.attacks = {
        {&S::guobaattackdmg, &S::guobaattackdmgpercent, Element::Pyro, AttackKind::Skill, {},
         CritRate::AllPlusBurst},
        {&S::pyronadodmg, &S::pyronadodmgpercent, Element::Pyro, AttackKind::Burst, {}, CritRate::AllPlusBurst,
         echoesUsual, Stat::Atk, nullptr, withoutC6},
        burst(&S::pyronado1hitswingdmg, &S::pyronado1hitswingdmgpercent),
        burst(&S::pyronado2hitswingdmg, &S::pyronado2hitswingdmgpercent),
        burst(&S::pyronado3hitswingdmg, &S::pyronado3hitswingdmgpercent),
        // Computed whatever the switch holds; the switch only shows it.
        {&S::oilmeetsfiredmg, nullptr, Element::Pyro, AttackKind::Other, {}, CritRate::AllPlusBurst, echoesUsual,
         Stat::Atk, oilMeetsFireScaling},
    };

    // The field is passed as text, so the compiler does not check it: a misspelt name still
    // builds. The "xianglingc2On" chip, for one, has to match the member that c2On reads.
    const auto chip = [](const QString &field, const QString &key) {
        ControlDescriptor c = flagChip(field, keyLabel(key));
        c.selectedColor = swatchColor(Swatch::Red, 300);
        c.line = LineBreak::Own;
        return c;
    };
    u.talentControls = {
        chip(QStringLiteral("bewareitssuperhotOn"),
             QStringLiteral("Beware,It's Super Hot:Picking up a chili pepper ATK + 10% for 10s")),
    };
    u.constellationControls = {
        chip(QStringLiteral("xianglingc1On"),
             QStringLiteral("Constellation1: Enemies hit by Guoba Attack Pyro RES - 15% for 6s")),
        chip(QStringLiteral("xianglingc2On"),
             QStringLiteral("Constellation2: Last Normal Attack applies 75% ATK AoE Pyro DMG")),
        chip(QStringLiteral("xianglingc6On"),
             QStringLiteral("Constellation6:For the duration of Pyronado all member + 15% Pyro DMG Bonus")),
    };

    const Shades pyro = darkShades(Swatch::Red);
    const Shades physical = darkShades(Swatch::Grey);
    const auto vaporize = [&] { return reactionRow(Reaction::Vaporize, 1.5, pyro); };
    // The closing text changes the label alone. "% × 2)" on the third hit does not double the
    // values, which go to the row as they are.
    const auto hit = [&](const QString &key, double S::*percent, DamageTriple S::*values,
                         const QString &closing = QStringLiteral("%)")) {
        return damageRow(multiplierLabel(key, percent, closing), physical, values);
    };
    // The tile's title is the combo total, so the blast's vaporize row cannot lean on the title
    // and names its own values. Both blast rows carry the c2On condition; with it on one row
    // alone, the other would stay behind when the switch is off.
    u.normalPanel = {
        tile(comboTotalRow(),
             {
                 hit(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::hit1dmg),
                 hit(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::hit2dmg),
                 hit(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::hit3dmg, QString::fromUtf16(u"% × 2)")),
                 hit(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, &S::hit4dmg, QString::fromUtf16(u"% × 4)")),
                 hit(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent, &S::hit5dmg),
                 hit(QStringLiteral("Charged Attack Damage"), &S::chargedattackdmgpercent, &S::chargedatkdmg,
                     QString::fromUtf16(u"% × 3)")),
                 hit(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, &S::plungedmg),
                 hit(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, &S::lplungedmg),
                 hit(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, &S::hplungedmg),
                 damageRow({labelKey(QStringLiteral("Oil Meets Fire Damage")), labelLiteral(QStringLiteral(":(75%)"))},
                           pyro, &S::oilmeetsfiredmg)
                     .shownOnlyWhen(c2On),
                 // Not the tile's reaction row: it reacts on the blast, not on the loop.
                 vaporizeOf(vaporized<&S::oilmeetsfiredmg>, pyro)
                     .shownOnlyWhen(c2On),
             }),
    };
    u.skillPanel = {
        tile(damageRow(multiplierLabel(QStringLiteral("Guoba Attack Damage"), &S::guobaattackdmgpercent), pyro,
                       &S::guobaattackdmg),
             {vaporize()}),
    };
    // The first vaporize row reacts on the title, the spinning Pyronado. Each swing is followed by
    // a vaporizeOf row, whose template argument must be the same member as the row above it, or
    // the pair would show two different hits.
    u.burstPanel = {
        tile(damageRow(multiplierLabel(QStringLiteral("Pyronado Damage"), &S::pyronadodmgpercent), pyro,
                       &S::pyronadodmg),
             {
                 vaporize(),
                 damageRow(multiplierLabel(QStringLiteral("Pyronado 1hit Swing Damage"),
                                           &S::pyronado1hitswingdmgpercent),
                           pyro, &S::pyronado1hitswingdmg),
                 vaporizeOf(vaporized<&S::pyronado1hitswingdmg>, pyro),
                 damageRow(multiplierLabel(QStringLiteral("Pyronado 2hit Swing Damage"),
                                           &S::pyronado2hitswingdmgpercent),
                           pyro, &S::pyronado2hitswingdmg),
                 vaporizeOf(vaporized<&S::pyronado2hitswingdmg>, pyro),
                 damageRow(multiplierLabel(QStringLiteral("Pyronado 3hit Swing Damage"),
                                           &S::pyronado3hitswingdmgpercent),
                           pyro, &S::pyronado3hitswingdmg),
                 vaporizeOf(vaporized<&S::pyronado3hitswingdmg>, pyro),
             }),
    };
    return u;
}

} // namespace

const CharacterUnit &xianglingUnit()
{
    // Built on the first call and kept, so each caller gets a reference to the same unit and
    // make() runs once, even if several threads arrive together. It also keeps the Qt strings and
    // colours from being set up before main starts.
    static const CharacterUnit unit = make();
    return unit;
}
