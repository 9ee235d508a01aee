// Hu Tao: a Pyro polearm user. While "Paramita Papilio" is on, her normal,
// charged and plunging attacks turn from Physical to Pyro; below half HP her
// burst uses its low-HP multiplier.
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

// Does nothing while the state is off, so it relies on the entries starting out as Physical. An
// entry created with another element would keep that element when the flag is cleared.
void paramitaElement(const S &s, CritMode, HitParts &p)
{
    if (s.paramitapapilioOn)
        useElement(s, p, Element::Pyro);
}

// Adds 10% of Max HP to the base damage, on top of the ATK share already there: 30000 HP brings
// 3000 more. It must add and not assign, or the skill's own multiplier would be lost.
void bloodBlossomC2(const S &s, CritMode, HitParts &p)
{
    if (s.hutaoc2On)
        p.base += 0.1 * s.allHP;
}

// Chooses between two complete percentages; the low-HP one replaces the other and is not added to
// it. The damage and the panel label both go through here, so they switch together.
double spiritSootherPercent(const S &s)
{
    return s.lowhpOn ? s.spiritsootherlowhpdmgpercent : s.spiritsootherdmgpercent;
}

// Needed as a function because an attack entry can name just one fixed percentage, while this one
// depends on the low-HP switch. With 1500 ATK and 400% chosen, it returns 6000.
double spiritSootherScaling(const S &s)
{
    return s.allatk * spiritSootherPercent(s) / 100;
}

// Red while her attacks are Pyro, grey while they are Physical.
Shades paramitaShades(const S &s)
{
    // Reads the same flag as paramitaElement, so a row's colour changes together with the element
    // of its hit.
    return s.paramitapapilioOn ? lightShades(Swatch::Red) : darkShades(Swatch::Grey);
}

// Tells the normal panel when to show the Vaporize and Melt rows. While her charged attack is
// Physical it cannot cause either reaction, so the rows would have no meaning.
bool paramitaOn(const S &s)
{
    return s.paramitapapilioOn;
}

CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("hutao");
    u.multipliers = hitAndPlungeMultipliers(6);
    // Both Spirit Soother percentages are listed because each is a talent value in its own right;
    // which one counts is decided later, by spiritSootherPercent.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::chargedattackdmgpercent, u"ChargedAttackDMG", NormalAttack},
        {&S::bloodblossomdmgpercent, u"Blood Blossom DMG", Skill},
        {&S::spiritsootherdmgpercent, u"Spirit Soother DMG", Burst},
        {&S::spiritsootherlowhpdmgpercent, u"Spirit Soother Low HP DMG", Burst},
    });
    // Common shape of the hits that Paramita Papilio can change: Physical at first, with
    // paramitaElement as the last hook to turn them Pyro. The addends default to none, so the
    // charged and plunging calls leave them out, while normal hits pass Echoes and YunJin.
    const auto hit = [](DamageTriple S::*result, double S::*percent, AttackKind kind,
                        std::array<Addend, 4> addends = {}) {
        return AttackRow{result, percent, Element::Physical, kind, addends, CritRate::All, echoesUsual,
                         Stat::Atk, nullptr, paramitaElement};
    };
    // Results go to fields of her own, such as hutaohit1dmg, and the panels below must read those
    // and not the generic ones. Blood Blossom and Spirit Soother are entered as Pyro outright and
    // do not depend on the Paramita flag.
    u.attacks = {
        hit(&S::hutaohit1dmg, &S::hit1dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hit(&S::hutaohit2dmg, &S::hit2dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hit(&S::hutaohit3dmg, &S::hit3dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hit(&S::hutaohit4dmg, &S::hit4dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hit(&S::hutaohit5dmg, &S::hit5dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hit(&S::hutaochargedatkdmg, &S::chargedattackdmgpercent, AttackKind::Charged),
        hit(&S::hutaoplungedmg, &S::plungedmgpercent, AttackKind::Plunge),
        hit(&S::hutaolplungedmg, &S::lplungedmgpercent, AttackKind::Plunge),
        hit(&S::hutaohplungedmg, &S::hplungedmgpercent, AttackKind::Plunge),
        {&S::bloodblossomdmg, &S::bloodblossomdmgpercent, Element::Pyro, AttackKind::Skill, {},
         CritRate::AllPlusBurst, echoesUsual, Stat::Atk, nullptr, bloodBlossomC2},
        {&S::spiritsootherdmg, nullptr, Element::Pyro, AttackKind::Burst, {}, CritRate::AllPlusBurst, echoesUsual,
         Stat::Atk, spiritSootherScaling},
    };

    // This flag also selects Spirit Soother's low-HP percentage, which the label does not mention.
    // Switching it therefore changes the burst's damage and label as well.
    ControlDescriptor lowHp = flagChip(QStringLiteral("lowhpOn"),
                                       keyLabel(QStringLiteral("Sanguine Rouge:When HP is less than 50%, Pyro DMG +33%")));
    lowHp.selectedColor = swatchColor(Swatch::Amber);
    lowHp.backgroundColor = swatchColor(Swatch::Amber, 200);
    // One flag with several effects in this unit: it sets the element of her normal, charged and
    // plunging hits, the colour of their rows, and whether the reaction rows appear.
    ControlDescriptor paramita = flagChip(QStringLiteral("paramitapapilioOn"),
                                          keyLabel(QStringLiteral("Paramita Papilio:ATK increase based on Max HP")));
    paramita.selectedColor = swatchColor(Swatch::Red);
    paramita.backgroundColor = swatchColor(Swatch::Red, 200);
    // Kept in a variable because the loop below still has to set its line and alignment; the sixth
    // constellation's chip needs neither and is built directly in the list.
    ControlDescriptor c2 =
        flagChip(QStringLiteral("hutaoc2On"), keyLabel(QStringLiteral("Constellation2: Blood Blossom DMG +10% Max HP")));
    // Both pairs of chips stand centred across the tile.
    for (ControlDescriptor *first : {&lowHp, &c2}) {
        // Just the first chip of each pair is told to start a line. The loop has to finish before
        // the lists below take their copies.
        first->line = LineBreak::Start;
        first->align = LineAlign::Center;
    }
    u.talentControls = {lowHp, paramita};
    u.constellationControls = {
        c2,
        flagChip(QStringLiteral("hutaoc6On"), keyLabel(QStringLiteral("Constellation6: Crit Rate + 100%"))),
    };

    const Shades red = lightShades(Swatch::Red);
    // The shades passed to damageRow are left empty on purpose: withShades supplies a function
    // that picks them from the state. Fixed shades here could not follow the switch between
    // Physical and Pyro.
    const auto p = [](const QString &key, double S::*percent, DamageTriple S::*values,
                      const QString &closing = QStringLiteral("%)")) {
        return damageRow(multiplierLabel(key, percent, closing), {}, values).withShades(paramitaShades);
    };
    // The remark after the fourth hit's percentage is label text; the row shows the value in
    // hutaohit4dmg unchanged.
    u.normalPanel = {
        tile(p(QStringLiteral("Charged Attack Damage"), &S::chargedattackdmgpercent, &S::hutaochargedatkdmg,
               QStringLiteral("% )")),
             {
                 reactionRow(Reaction::Vaporize, 1.5, red).shownOnlyWhen(paramitaOn),
                 reactionRow(Reaction::Melt, 2.0, red).shownOnlyWhen(paramitaOn),
                 p(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::hutaohit1dmg),
                 p(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::hutaohit2dmg),
                 p(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::hutaohit3dmg),
                 p(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, &S::hutaohit4dmg,
                   QString::fromUtf16(u"% × 3)")),
                 p(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent, &S::hutaohit5dmg),
                 p(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, &S::hutaoplungedmg),
                 p(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, &S::hutaolplungedmg),
                 p(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, &S::hutaohplungedmg),
             }),
    };
    u.skillPanel = {
        damageRow(multiplierLabel(QStringLiteral("Blood Blossom DMG"), &S::bloodblossomdmgpercent), red,
                  &S::bloodblossomdmg),
    };
    // The label asks spiritSootherPercent for the number in use, so it changes with the low-HP
    // chip. The reaction rows have no condition here, unlike those of the normal panel, because
    // the burst is Pyro in either state.
    u.burstPanel = {
        tile(damageRow({labelKey(QStringLiteral("Spirit Soother DMG")), labelLiteral(QStringLiteral(":(")),
                        labelFigure([](const S &s) { return formatShortest(spiritSootherPercent(s)); }),
                        labelLiteral(QStringLiteral("%)"))},
                       red, &S::spiritsootherdmg),
             {reactionRow(Reaction::Vaporize, 1.5, red), reactionRow(Reaction::Melt, 2.0, red)}),
    };
    return u;
}

} // namespace

const CharacterUnit &hutaoUnit()
{
    // A local static, so the unit is created when first requested and the returned reference stays
    // valid from then on.
    static const CharacterUnit unit = make();
    return unit;
}
