// Xingqiu: a Hydro sword user. Both hits of his skill and his rain swords
// crit at the burst crit rate too; constellation 4 raises the skill hits by
// half while his burst is up.
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"
#include "main_screen/characters/combototal.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;

// Hook named by both skill rows and by no other, so the rain swords keep their plain base. The
// crit mode goes unnamed because the factor is the same for each mode.
void fatalRainscreenC4(const S &s, CritMode, HitParts &p)
{
    // Multiplies the base part of the hit and leaves the other parts alone: a base of 1000 becomes
    // 1500. It is a separate factor, not 50 points added to a damage bonus, so the two must not be
    // swapped for one another.
    if (s.xingqiuc4On)
        p.base *= 1.5;
}

// Receives no state, so whatever depends on one is stored as a field pointer, a field name or a
// function. That is what lets a single unit serve changing inputs.
CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("xingqiu");
    u.multipliers = hitAndPlungeMultipliers(5);
    // Goes after the five hits and the plunges. Each percent field is used again below: the skill
    // and burst ones by an attack row and a label, the charged one by its label.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::chargedattackdmgpercent, u"ChargedAttackDMG", NormalAttack},
        {&S::fatalrainscreen1hitdmgpercent, u"Guhua Sword:Fatal Rainscreen 1hit DMG", Skill},
        {&S::fatalrainscreen2hitdmgpercent, u"Guhua Sword:Fatal Rainscreen 2hit DMG", Skill},
        {&S::raincutterdmgpercent, u"Guhua Sword:Raincutter DMG", Burst},
    });
    // Rows are filled by position. The two skill rows spell out echoesUsual, Stat::Atk and a null
    // scaling just to reach the last entry, the hook; the rain sword row stops at the crit rate
    // and takes the defaults for the rest.
    u.attacks = {
        {&S::fatalrainscreen1hitdmg, &S::fatalrainscreen1hitdmgpercent, Element::Hydro, AttackKind::Skill, {},
         CritRate::AllPlusBurst, echoesUsual, Stat::Atk, nullptr, fatalRainscreenC4},
        {&S::fatalrainscreen2hitdmg, &S::fatalrainscreen2hitdmgpercent, Element::Hydro, AttackKind::Skill, {},
         CritRate::AllPlusBurst, echoesUsual, Stat::Atk, nullptr, fatalRainscreenC4},
        {&S::raincutterdmg, &S::raincutterdmgpercent, Element::Hydro, AttackKind::Burst, {},
         CritRate::AllPlusBurst},
    };

    // The switch is named by text that the compiler cannot check. "xingqiuc4On" has to match the
    // member that fatalRainscreenC4 tests, or the chip and the 1.5 factor would come apart.
    const auto chip = [](const QString &field, const QString &key) {
        ControlDescriptor c = flagChip(field, keyLabel(key));
        c.selectedColor = swatchColor(Swatch::Blue, 300);
        c.line = LineBreak::Own;
        return c;
    };
    u.talentControls = {
        chip(QStringLiteral("bladesamidstraindropsOn"),
             QStringLiteral("Blades Amidst Raindrops: Xingqiu gains 20% Hydro DMG Bonus")),
    };
    u.constellationControls = {
        chip(QStringLiteral("xingqiuc2On"), QStringLiteral("Constellation2: sword rain - 15% Hydro RES for 4s")),
        chip(QStringLiteral("xingqiuc4On"),
             QStringLiteral("Constellation4:For the duration of Guhua Sword:Raincutter, Guhua Sword:Fatal "
                            "Rainscreen DMG + 50%")),
    };

    const Shades hydro = lightShades(Swatch::Blue);
    const Shades physical = darkShades(Swatch::Grey);
    // Closing text for the third and fifth hits. It marks the label and does not change the values
    // in the row.
    const QString twice = QString::fromUtf16(u"%× 2)");
    // Pairs a hit with its vaporize row, which reacts on the tile's title and so needs no values
    // of its own. Its factor is 2.0, against 1.5 for the Pyro reactions of Xiangling. The lambda
    // captures the local shades by reference, so it must not outlive make().
    const auto hydroTile = [&](const QString &key, double S::*percent, DamageTriple S::*values) {
        return tile(damageRow(multiplierLabel(key, percent), hydro, values),
                    {reactionRow(Reaction::Vaporize, 2.0, hydro).withLabelColour(swatchColor(Swatch::Blue))});
    };
    // The title is the combo total, and the rows are grey physical hits without a reaction row.
    // The charged attack builds its label piece by piece so that its figure goes through
    // formatOneDecimal.
    u.normalPanel = {
        tile(comboTotalRow(),
             {
                 damageRow(multiplierLabel(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent), physical, &S::hit1dmg),
                 damageRow(multiplierLabel(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent), physical, &S::hit2dmg),
                 damageRow(multiplierLabel(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, twice), physical,
                           &S::hit3dmg),
                 damageRow(multiplierLabel(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent), physical, &S::hit4dmg),
                 damageRow(multiplierLabel(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent, twice), physical,
                           &S::hit5dmg),
                 damageRow({labelKey(QStringLiteral("Charged Attack Damage")), labelLiteral(QStringLiteral(":(")),
                            labelFigure([](const S &s) { return formatOneDecimal(s.chargedattackdmgpercent); }),
                            labelLiteral(QStringLiteral("%)"))},
                           physical, &S::chargedatkdmg),
                 damageRow(multiplierLabel(QStringLiteral("Plunge Damage"), &S::plungedmgpercent), physical,
                           &S::plungedmg),
                 damageRow(multiplierLabel(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent), physical,
                           &S::lplungedmg),
                 damageRow(multiplierLabel(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent), physical,
                           &S::hplungedmg),
             }),
    };
    // The two hits get a tile each, so that each one is the title its own vaporize row works on.
    // In a shared tile, the second hit would need a row with values of its own.
    u.skillPanel = {
        hydroTile(QStringLiteral("Guhua Sword:Fatal Rainscreen 1hit Damage"), &S::fatalrainscreen1hitdmgpercent,
                  &S::fatalrainscreen1hitdmg),
        hydroTile(QStringLiteral("Guhua Sword:Fatal Rainscreen 2hit Damage"), &S::fatalrainscreen2hitdmgpercent,
                  &S::fatalrainscreen2hitdmg),
    };
    u.burstPanel = {
        hydroTile(QStringLiteral("Guhua Sword:Raincutter rain sword Damage"), &S::raincutterdmgpercent,
                  &S::raincutterdmg),
    };
    return u;
}

} // namespace

const CharacterUnit &xingqiuUnit()
{
    // Made when first asked for and then reused. The reference stays valid for later callers
    // because the unit has static storage.
    static const CharacterUnit unit = make();
    return unit;
}
