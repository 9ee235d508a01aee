// Xiao: an Anemo polearm user. While his burst state "Bane of All Evil" is
// on, his normal, charged and plunging attacks turn Anemo; his burst deals no
// damage of its own, so only his attacks and his skill have rows.
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

// Hook shared by the normal, charged and plunging rows. Those rows are declared Physical, and this
// swaps the element while the burst switch is on; with the switch off the hit's parts are left
// untouched.
void baneElement(const S &s, CritMode, HitParts &p)
{
    if (s.baneofallevilOn)
        useElement(s, p, Element::Anemo);
}

// Green while his attacks are Anemo, grey while they are Physical.
Shades baneShades(const S &s)
{
    // Tests the same switch as baneElement, so a row's colour and the element of its damage change
    // together.
    return s.baneofallevilOn ? lightShades(Swatch::Green) : darkShades(Swatch::Grey);
}

// Saves wrapping each UTF-16 literal by hand. fromUtf16 without a length reads up to the
// terminating zero, so the text must be a terminated literal.
LabelPart lit(const char16_t *text)
{
    return labelLiteral(QString::fromUtf16(text));
}

// Takes the chip by value and returns the changed copy, so a freshly built chip can be passed
// straight through.
ControlDescriptor greenChip(ControlDescriptor c, const QString &id = {})
{
    // Without an id argument the chip keeps the one its builder gave it. The two display chips are
    // given an id each, which keeps them apart from each other.
    if (!id.isEmpty())
        c.id = id;
    c.selectedColor = swatchColor(Swatch::Green);
    c.line = LineBreak::Own;
    return c;
}

CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("xiao");
    u.multipliers = hitAndPlungeMultipliers(6);
    u.multipliers.insert(u.multipliers.end(), {
        {&S::chargedattackdmgpercent, u"ChargedAttackDMG", NormalAttack},
        {&S::lemniscaticwindcyclingdmgpercent, u"Lemniscatic Wind Cycling DMG", Skill},
    });
    // Each row starts as Physical and ends with the baneElement hook, so the element is settled
    // per calculation and not when the unit is built. Addends left out are value-initialised, so
    // {Echoes, YunJin} fills two of the four slots.
    const auto hit = [](DamageTriple S::*result, double S::*percent, AttackKind kind,
                        std::array<Addend, 4> addends = {}) {
        return AttackRow{result, percent, Element::Physical, kind, addends, CritRate::All, echoesUsual,
                         Stat::Atk, nullptr, baneElement};
    };
    // The percent fields are the common ones, but the results go to fields of his own. The six
    // normal hits take the two addends, while charged and plunging attacks take none. The skill
    // row skips the lambda because it is Anemo whatever the switch holds, and so needs no hook.
    u.attacks = {
        hit(&S::xiaohit1dmg, &S::hit1dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hit(&S::xiaohit2dmg, &S::hit2dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hit(&S::xiaohit3dmg, &S::hit3dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hit(&S::xiaohit4dmg, &S::hit4dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hit(&S::xiaohit5dmg, &S::hit5dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hit(&S::xiaohit6dmg, &S::hit6dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hit(&S::xiaochargedatkdmg, &S::chargedattackdmgpercent, AttackKind::Charged),
        hit(&S::xiaoplungedmg, &S::plungedmgpercent, AttackKind::Plunge),
        hit(&S::xiaolplungedmg, &S::lplungedmgpercent, AttackKind::Plunge),
        hit(&S::xiaohplungedmg, &S::hplungedmgpercent, AttackKind::Plunge),
        {&S::lemniscaticwindcyclingdmg, &S::lemniscaticwindcyclingdmgpercent, Element::Anemo, AttackKind::Skill},
    };

    // The two chips that only show a bonus stand on their own lines above
    // the number chips that choose it.
    std::vector<ControlDescriptor> talents{
        greenChip(flagChip(QStringLiteral("baneofallevilOn"),
                           {labelKey(QStringLiteral("Bane of All Evil: Normal/Charged/Plunging Attack DMG + ")),
                            labelFigure([](const S &s) { return formatShortest(s.baneofallevilbonusdmgpercent); }),
                            lit(u"%")})),
        greenChip(displayChip({labelKey(QStringLiteral("Conqueror of Evil: DMG + ")),
                               labelFigure([](const S &s) { return formatInt(s.conquerorofevildmgpercent); }),
                               lit(u"%")},
                              SelectionRule::flag(QStringLiteral("baneofallevilOn"))),
                  QStringLiteral("displaychip:conquerorofevil")),
    };
    // Appended after the chip that displays the bonus, so the list order puts the choices below
    // it. Each pass offers one value for the same field that the chip's figure reads: choosing 15
    // makes it read "+ 15%".
    for (int k : {5, 10, 15, 20, 25})
        talents.push_back(choiceChip(QStringLiteral("conquerorofevildmgpercent"), k, {labelLiteral(QString::number(k))}));
    // Pushed between the two loops on purpose: it heads the second group of number chips. Its rule
    // is always(), as this bonus does not hang on the burst switch the way Conqueror of Evil does.
    talents.push_back(greenChip(displayChip({labelKey(QStringLiteral("Dissolution Eon: Skill DMG + ")),
                                             labelFigure([](const S &s) { return formatInt(s.dissolutioneondmgpercent); }),
                                             lit(u"%")},
                                            SelectionRule::always()),
                                QStringLiteral("displaychip:dissolutioneon")));
    // Unlike the group above, this one starts at 0, so the bonus can be turned off by choosing a
    // number.
    for (int k : {0, 15, 30, 45})
        talents.push_back(choiceChip(QStringLiteral("dissolutioneondmgpercent"), k, {labelLiteral(QString::number(k))}));
    // The local list is not used after this, so it is moved and not copied. Further chips have to
    // be added before this line.
    u.talentControls = std::move(talents);

    // The empty shades are a placeholder: withShades hands over the baneShades function, which
    // picks the colour from the state. A fixed colour here would not follow the burst switch,
    // since the panel is built once.
    const auto b = [](const QString &key, double S::*percent, DamageTriple S::*values,
                      const QString &closing = QStringLiteral("%)")) {
        return damageRow(multiplierLabel(key, percent, closing), {}, values).withShades(baneShades);
    };
    const QString twice = QString::fromUtf16(u"% × 2)");
    // The high plunge is the title and the other attacks are the rows beneath it. The "× 2" on the
    // first and fourth hits is label text; the values passed on are not doubled.
    u.normalPanel = {
        tile(b(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, &S::xiaohplungedmg),
             {
                 b(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::xiaohit1dmg, twice),
                 b(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::xiaohit2dmg),
                 b(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::xiaohit3dmg),
                 b(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, &S::xiaohit4dmg, twice),
                 b(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent, &S::xiaohit5dmg),
                 b(QStringLiteral("6-Hit Damage"), &S::hit6dmgpercent, &S::xiaohit6dmg),
                 b(QStringLiteral("Charged Attack Damage"), &S::chargedattackdmgpercent, &S::xiaochargedatkdmg,
                   QStringLiteral("% )")),
                 b(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, &S::xiaoplungedmg),
                 b(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, &S::xiaolplungedmg),
             }),
    };
    // Uses fixed green shades instead of the b helper, because the skill stays Anemo with the
    // burst off. It is a bare row with no tile around it, as there is nothing to list under it.
    u.skillPanel = {
        damageRow(multiplierLabel(QStringLiteral("Lemniscatic Wind Cycling DMG"),
                                  &S::lemniscaticwindcyclingdmgpercent),
                  lightShades(Swatch::Green), &S::lemniscaticwindcyclingdmg),
    };
    return u;
}

} // namespace

const CharacterUnit &xiaoUnit()
{
    // Initialised on the first call and shared from then on. Callers hold a reference to the one
    // unit, which is why whatever follows the state in it is a field pointer or a function.
    static const CharacterUnit unit = make();
    return unit;
}
