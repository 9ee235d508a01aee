// Zhongli: a Geo polearm user. His normal attacks are the generic Physical
// ones (with his Max HP addend); his own rows are the stone stele, its
// resonance, the meteor of his burst and the Jade Shield's absorption.
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;

// Dominance of Earth: a share of Max HP joins each hit's scaling term. The
// share comes in tenths of a percent (19 is 1.9 %): clang before 18 takes no
// real as a template argument, and 19 / 10.0 is exactly the double 1.9.
template <double S::*percent, int hpShareTenths>
double withMaxHp(const S &s)
{
    // The division by 10.0 must stay floating point: with an integer 10 the share 19 would become
    // 1 instead of 1.9. The burst's 330 becomes 33 %.
    const double hpShare = hpShareTenths / 10.0;
    // The HP share is added beside the ATK term and isn't scaled by the talent percentage. With
    // 1000 ATK, a 50 % multiplier, 40000 HP and a share of 1.9 the result is 500 + 760 = 1260.
    return s.allatk * (s.*percent) / 100 + s.allHP * hpShare / 100;
}

// Depends on Max HP, shield strength and the two shield multipliers, so those must be settled
// before it runs. It uses no attack result.
void shieldAbsorption(S &s)
{
    // With a base of 2000, 20 % additional absorption, 40000 HP and 25 % shield strength: (2000 +
    // 8000) × 1.25 × 1.5 = 18750.
    s.jadeshieldabsorption = (s.zhonglishieldbaseabsorption + s.zhongliadditionalshieldabsorptionpercent / 100 * s.allHP) *
                             (1 + s.bonusshieldstrength / 100) * 1.5;
}

// Stat bars take the damage bar scale, unlike the plain text bars.
double shieldBar(const S &s)
{
    // Uses the value stored by shieldAbsorption, so the bar follows the last calculation. An
    // absorption of 18750 at a scale of 0.5 gives 937.5.
    return s.jadeshieldabsorption * s.damagebarscale / 10;
}

// The unnamed namespace keeps this helper and make() local, so other character units can define
// functions of the same names.
LabelPart lit(const char16_t *text)
{
    return labelLiteral(QString::fromUtf16(text));
}

// Takes and returns a copy, so it can wrap a builder call directly. Only the colours change; id,
// field and selection rule stay as the builder set them.
ControlDescriptor amber(ControlDescriptor c)
{
    c.selectedColor = swatchColor(Swatch::Amber);
    c.backgroundColor = swatchColor(Swatch::Amber, 200);
    return c;
}

CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("zhongli");
    u.multipliers = hitAndPlungeMultipliers(6);
    // The base absorption is a flat amount although it sits among percentages; only the additional
    // absorption is divided by 100 in shieldAbsorption.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::chargedattackdmgpercent, u"ChargedAttackDMG", NormalAttack},
        {&S::stonestelepressdmgpercent, u"Stone Stele Press DMG", Skill},
        {&S::stonesteleholddmgpercent, u"Stone Stele Hold DMG", Skill},
        {&S::resonancedmgpercent, u"Resonance DMG", Skill},
        {&S::zhonglishieldbaseabsorption, u"Shield Base Absorption", Skill},
        {&S::zhongliadditionalshieldabsorptionpercent, u"Additional Shield Absorption", Skill},
        {&S::planetbefalldmgpercent, u"Planet Befall DMG", Burst},
    });
    // The percentage pointer is null because the HP share can't be expressed by one field;
    // withMaxHp computes the whole scaling term.
    const auto geo = [](DamageTriple S::*result, AttackKind kind, ScalingHook scaling) {
        return AttackRow{result, nullptr, Element::Geo, kind, {}, CritRate::All, echoesUsual, Stat::Atk, scaling};
    };
    // His burst's expectation takes allCR alone.
    u.attacks = {
        geo(&S::stonestelepressdmg, AttackKind::Skill, withMaxHp<&S::stonestelepressdmgpercent, 19>),
        geo(&S::stonesteleholddmg, AttackKind::Skill, withMaxHp<&S::stonesteleholddmgpercent, 19>),
        geo(&S::resonancedmg, AttackKind::Skill, withMaxHp<&S::resonancedmgpercent, 19>),
        geo(&S::planetbefalldmg, AttackKind::Burst, withMaxHp<&S::planetbefalldmgpercent, 330>),
    };
    // The absorption is a single number without crit variants, so it can't be an attack row and is
    // computed in this step.
    u.after = shieldAbsorption;

    ControlDescriptor jade = amber(
        flagChip(QStringLiteral("zhonglieOn"), keyLabel(QStringLiteral("Jade Shield:Enemy All res - 20%"))));
    jade.line = LineBreak::Own;
    // The same switch again, beside the stacks it makes count.
    ControlDescriptor waves = amber(flagChip(
        QStringLiteral("zhonglieOn"),
        keyLabel(QStringLiteral("Resonant Waves: When Jade Shield takes DMG + 5% Shield Strengh"))));
    // Both chips are built from the same field and would share the id "flagchip:zhonglieOn". The
    // suffix sets them apart, while the untouched field keeps them switching together.
    waves.id += QStringLiteral(":resonantwaves");
    waves.line = LineBreak::Start;
    // The label contains a figure, so the number shown is read from the state whenever the label
    // is composed.
    ControlDescriptor stacks = amber(intSlider(
        QStringLiteral("resonantwavesstack"), {1, 5, 30},
        {labelKey(QStringLiteral("Resonant Waves Stack")), lit(u": "),
         labelFigure([](const S &s) { return formatInt(s.resonantwavesstack); })}));
    // Joins the line begun by the chip before it, so the two must stay neighbours in
    // talentControls.
    stacks.line = LineBreak::Join;
    ControlDescriptor dominance = amber(displayChip(
        keyLabel(QStringLiteral("Dominance of Earth: Zhongli deals bonus DMG based on Max HP")),
        SelectionRule::always()));
    // By default the id would contain the full label text. A fixed one stays the same when the
    // wording changes.
    dominance.id = QStringLiteral("displaychip:dominanceofearth");
    dominance.line = LineBreak::Own;
    u.talentControls = {jade, waves, stacks, dominance};

    const Shades grey = darkShades(Swatch::Grey);
    const Shades yellow{Swatch::Yellow, 600, 700, 800};
    // The closing text defaults to a plain bracket; hits 1 and 5 pass their own to show × 2 and ×
    // 4. That changes the label only, not the values handed to the row.
    const auto g = [&](const QString &key, double S::*percent, DamageTriple S::*values,
                       const QString &closing = QStringLiteral("%)")) {
        return damageRow(multiplierLabel(key, percent, closing), grey, values);
    };
    // None of the results shown here has a row in u.attacks, so changes to the geo rows don't
    // reach this panel.
    u.normalPanel = {
        tile(damageRow({labelKey(QStringLiteral("Normal Attack Damage")), lit(u"/"),
                        labelKey(QStringLiteral("per loop")), lit(u":(100%)")},
                       grey, &S::natkalldmg),
             {
                 g(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::hit1dmg, QString::fromUtf16(u"% × 2)")),
                 g(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::hit2dmg),
                 g(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::hit3dmg),
                 g(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, &S::hit4dmg),
                 g(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent, &S::hit5dmg, QString::fromUtf16(u"% × 4)")),
                 g(QStringLiteral("6-Hit Damage"), &S::hit6dmgpercent, &S::hit6dmg),
                 g(QStringLiteral("Charged Attack Damage"), &S::chargedattackdmgpercent, &S::chargedatkdmg,
                   QStringLiteral("% )")),
                 g(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, &S::plungedmg),
                 g(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, &S::lplungedmg),
                 g(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, &S::hplungedmg),
             }),
    };
    // The absorption is no damage triple, so it uses a text line whose bar length comes from
    // shieldBar.
    u.skillPanel = {
        damageRow(multiplierLabel(QStringLiteral("Stone Stele Press DMG"), &S::stonestelepressdmgpercent), yellow,
                  &S::stonestelepressdmg),
        gap(),
        damageRow(multiplierLabel(QStringLiteral("Stone Stele Hold DMG"), &S::stonesteleholddmgpercent), yellow,
                  &S::stonesteleholddmg),
        gap(),
        damageRow(multiplierLabel(QStringLiteral("Resonance DMG"), &S::resonancedmgpercent), yellow,
                  &S::resonancedmg),
        gap(),
        textLine({labelKey(QStringLiteral("Jade Shield Absorption")), lit(u":("),
                  labelFigure([](const S &s) { return formatOneDecimal(s.jadeshieldabsorption); }), lit(u")")},
                 shieldBar, 50, swatchColor(Swatch::Grey, 900)),
    };
    u.burstPanel = {
        damageRow(multiplierLabel(QStringLiteral("Planet Befall DMG"), &S::planetbefalldmgpercent), yellow,
                  &S::planetbefalldmg),
        gap(),
    };
    return u;
}

} // namespace

const CharacterUnit &zhongliUnit()
{
    // Built once, on first use; callers share this one object and must not expect a fresh copy.
    static const CharacterUnit unit = make();
    return unit;
}
