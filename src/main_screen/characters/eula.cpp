// Eula: a Physical claymore user whose skill and burst hits are Cryo; her
// burst leaves a Lightfall Sword that grows with the stacks it gathers, and
// her passive drops a sword ("Roiling Rime") at half its base.
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"

#include <cmath>

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

// Reads up to the terminating null, so it must be given a complete string literal, not a slice of
// a larger buffer.
LabelPart lit(const char16_t *text)
{
    return labelLiteral(QString::fromUtf16(text));
}

// Multiplies by 100, rounds and divides back, with halves going away from zero: 73.4567 becomes
// 7345.67, then 7346, then 73.46. It serves label text here; the scaling functions work with
// unrounded percentages.
double roundedTwo(double value)
{
    return std::round(value * 100) / 100;
}

// Dividing by 200 takes the percentage and the half in one step: 2000 ATK with a base of 400 gives
// 2000 * 400 / 200 = 4000, which is 200% of ATK. Stacks play no part in it.
double roilingRimeScaling(const S &s)
{
    return s.allatk * s.lightfallswordbasedmgpercent / 200;
}

// Base plus stacks, still as a percentage: a base of 400 and 80 per stack at 10 stacks make 1200,
// and no stacks leave the bare base. The damage hook and the burst panel's label both call this,
// so the percentage shown stays the one used.
double lightfallPercent(const S &s)
{
    return s.lightfallswordbasedmgpercent + s.lighyfallswordperstackdmgpercent * s.glacialilluminationstack;
}

// Turns the total percentage into an amount: at 1200% and 2000 ATK the result is 24000. It stands
// in for a plain multiplier because the percentage depends on the stack count.
double lightfallScaling(const S &s)
{
    return s.allatk * lightfallPercent(s) / 100;
}

// Her fourth constellation: the swords hit harder on an enemy below half HP.
void c4Bonus(const S &s, CritMode, HitParts &p)
{
    // This assigns the bonus instead of adding to it, so a value set earlier in the same field
    // would be lost. The enemy's HP is not looked at: the switch alone decides, and the result is
    // the same for each crit mode.
    p.extraBonus = s.eulac4On ? 25.0 : 0.0;
}

// Fills the unit in stages: multipliers, attacks, controls, panels. Attacks and rows refer to
// state through member pointers, and changing figures through functions, so no value of a
// particular state is baked in and one unit can serve any state passed to it later.
CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("eula");
    // The 5 matches the five hit rows of the normal panel. This assignment has to come before the
    // insert below, since assigning afterwards would throw away the appended entries.
    u.multipliers = hitAndPlungeMultipliers(5);
    // Her Icetide RES decrease (a whole number) is read by the stat pass.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::chargedattackspinningdmgpercent, u"ChargedAttackSpinningDMG", NormalAttack},
        {&S::chargedattackfinaldmgpercent, u"ChargedAttackFinalDMG", NormalAttack},
        {&S::icetidevortexpressdmgpercent, u"Icetide Vortex Press DMG", Skill},
        {&S::icetidevortexholddmgpercent, u"Icetide Vortex Hold DMG", Skill},
        {&S::icewhirlbranddmgpercent, u"Icewhirl Brand DMG", Skill},
        {&S::glacialilluminationdmgpercent, u"Glacial Illumination DMG", Burst},
        {&S::lightfallswordbasedmgpercent, u"Lightfall Sword Base DMG", Burst},
        {&S::lighyfallswordperstackdmgpercent, u"Lightfall Sword Per Stack DMG", Burst},
    });
    // An entry either names its percentage or passes nullptr there and gives a scaling function
    // near its end. The two swords do the latter, because one takes half a percentage and the
    // other adds stacks. Fields are matched by position, so the arguments in between must be
    // written out to reach the scaling function and c4Bonus.
    u.attacks = {
        {&S::icetidevortexpressdmg, &S::icetidevortexpressdmgpercent, Element::Cryo, AttackKind::Skill, {Quill}},
        {&S::icetidevortexholddmg, &S::icetidevortexholddmgpercent, Element::Cryo, AttackKind::Skill, {Quill}},
        {&S::icewhirlbranddmg, &S::icewhirlbranddmgpercent, Element::Cryo, AttackKind::Skill, {Quill}},
        {&S::roilingrimedmg, nullptr, Element::Physical, AttackKind::Burst, {}, CritRate::All, echoesUsual,
         Stat::Atk, roilingRimeScaling, c4Bonus},
        {&S::glacialilluminationdmg, &S::glacialilluminationdmgpercent, Element::Cryo, AttackKind::Burst, {Quill}},
        {&S::lightfallsworddmg, nullptr, Element::Physical, AttackKind::Burst, {}, CritRate::All, echoesUsual,
         Stat::Atk, lightfallScaling, c4Bonus},
    };

    // Both keys are kept in variables because each is used twice, in the chip's label and in its
    // tooltip. The two uses must stay the same text.
    const QString grimheart1Key = QStringLiteral("Grimheart1: Physical RES & Cyro RES - ");
    const QString grimheart2Key = QStringLiteral("Grimheart2: Increase resistance & DEF + ");
    // The figure comes from a function of the state, so the label follows the current RES decrease
    // instead of freezing the number known when the unit was built.
    ControlDescriptor grimheart1 = flagChip(
        QStringLiteral("grimheart1On"),
        {labelKey(grimheart1Key), labelFigure([](const S &s) { return formatInt(s.icetideresdecreasepercent); }),
         lit(u"%")});
    // The figure is 30 for each Grimheart stack, so two stacks read 60% and none reads 0%. It uses
    // the same field as the Grimheart slider, and moving that slider changes this text.
    ControlDescriptor grimheart2 = flagChip(
        QStringLiteral("grimheart2On"),
        {labelKey(grimheart2Key), labelFigure([](const S &s) { return formatInt(30 * s.grimheartstack); }),
         lit(u"%")});
    // Their tooltips hold the bare key, without the figure.
    grimheart1.tooltip = keyLabel(grimheart1Key);
    grimheart2.tooltip = keyLabel(grimheart2Key);
    grimheart1.line = LineBreak::Own;
    // The loop goes through pointers so that it colours the two variables themselves. It has to
    // run before they are put into the control list further down.
    for (ControlDescriptor *c : {&grimheart1, &grimheart2}) {
        c->selectedColor = swatchColor(Swatch::Amber);
        c->backgroundColor = swatchColor(Swatch::Amber, 200);
    }
    // Builds a slider whose label and value text share one counting function. That function
    // captures the member pointer by value, which keeps it valid after this builder has returned.
    const auto stackSlider = [](const QString &field, int S::*stack, const QString &key, SliderRange range) {
        const auto count = [stack](const S &s) { return formatInt(s.*stack); };
        ControlDescriptor c = intSlider(field, range, {labelKey(key), lit(u": "), labelFigure(count)});
        c.valueText = {labelFigure(count)};
        c.selectedColor = swatchColor(Swatch::Blue);
        c.backgroundColor = swatchColor(Swatch::Blue, 200);
        return c;
    };
    // Every position but the right end stores one stack.
    ControlDescriptor grimheartStack = stackSlider(QStringLiteral("grimheartstack"), &S::grimheartstack,
                                                   QStringLiteral("Grimheart Stack"), {1, 2, 30});
    // This slider's field is the one lightfallPercent multiplies, so moving it changes the
    // Lightfall Sword's damage and its percentage in the burst panel together.
    ControlDescriptor glacialStack =
        stackSlider(QStringLiteral("glacialilluminationstack"), &S::glacialilluminationstack,
                    QStringLiteral("Glacial Illumination Stack"), {0, 30, 30});
    // The second chip and the Grimheart slider share a line; the Glacial
    // Illumination slider stands centred below them.
    grimheart2.line = LineBreak::Start;
    grimheartStack.line = LineBreak::Join;
    glacialStack.align = LineAlign::Center;
    // The list takes the descriptors as they are now, so colours, tooltips and line settings must
    // be complete by this point. A later change to the variables would not reach the list.
    u.talentControls = {grimheart1, grimheart2, grimheartStack, glacialStack};
    u.constellationControls = {
        flagChip(QStringLiteral("eulac1On"), keyLabel(QStringLiteral("Constellation1: Physical DMG +30%"))),
        flagChip(QStringLiteral("eulac4On"),
                 keyLabel(QStringLiteral("Constellation4: Lightfall SwordsDMG +25% (enemy less than 50% HP)"))),
    };

    const Shades physical = darkShades(Swatch::Grey);
    const Shades cryo = lightShades(Swatch::LightBlue);
    // The closing text follows the percentage in the label, and a caller replaces it when a hit
    // needs a remark such as a count of strikes.
    const auto row = [](const QString &key, double S::*percent, DamageTriple S::*values, Shades shades,
                        const QString &closing = QStringLiteral("%)")) {
        return damageRow(multiplierLabel(key, percent, closing), shades, values);
    };
    // The remark is text alone: the third and fifth hits still show the values held in their own
    // fields, with no doubling here. The multiplication sign is the reason for a UTF-16 literal.
    const QString twice = QString::fromUtf16(u"% × 2)");
    u.normalPanel = {
        tile(damageRow({labelKey(QStringLiteral("Normal Attack Damage")), lit(u"/"),
                        labelKey(QStringLiteral("per loop")), lit(u":(100%)")},
                       physical, &S::natkalldmg),
             {
                 row(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::hit1dmg, physical),
                 row(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::hit2dmg, physical),
                 row(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::hit3dmg, physical, twice),
                 row(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, &S::hit4dmg, physical,
                     QStringLiteral("% )")),
                 row(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent, &S::hit5dmg, physical, twice),
                 row(QStringLiteral("Charged Attack Spinning Damage"), &S::chargedattackspinningdmgpercent,
                     &S::chargedattackspinningdmg, physical),
                 row(QStringLiteral("Charged Attack Final Damage"), &S::chargedattackfinaldmgpercent,
                     &S::chargedattackfinaldmg, physical),
                 row(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, &S::plungedmg, physical),
                 row(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, &S::lplungedmg, physical),
                 row(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, &S::hplungedmg, physical),
             }),
    };
    // Roiling Rime is listed with the skill although its attack entry is of the Burst kind. Its
    // label halves the base percentage just as roilingRimeScaling does, so a base of 400 reads
    // 200%; a change to the share has to be made in both places.
    u.skillPanel = {
        tile(row(QStringLiteral("IceTide Vortex(press)"), &S::icetidevortexpressdmgpercent,
                 &S::icetidevortexpressdmg, cryo),
             {
                 row(QStringLiteral("IceTide Vortex(hold)"), &S::icetidevortexholddmgpercent,
                     &S::icetidevortexholddmg, cryo),
                 row(QStringLiteral("Icewhirl Brand"), &S::icewhirlbranddmgpercent, &S::icewhirlbranddmg, cryo),
             }),
        damageRow({labelKey(QStringLiteral("Roiling Rime")), lit(u":("),
                   labelFigure([](const S &s) { return formatShortest(roundedTwo(s.lightfallswordbasedmgpercent / 2)); }),
                   lit(u"%)")},
                  physical, &S::roilingrimedmg),
        gap(),
    };
    // The sword's label shows the total with stacks, not the base: 400 plus ten stacks of 80 reads
    // 1200%. Rounding to two decimals keeps long floating-point tails out of the text.
    u.burstPanel = {
        row(QStringLiteral("Glacial Illumination"), &S::glacialilluminationdmgpercent, &S::glacialilluminationdmg,
            cryo),
        gap(),
        damageRow({labelKey(QStringLiteral("Lightfall Sword")), lit(u":("),
                   labelFigure([](const S &s) { return formatShortest(roundedTwo(lightfallPercent(s))); }),
                   lit(u"%)")},
                  physical, &S::lightfallsworddmg),
        gap(),
    };
    return u;
}

} // namespace

const CharacterUnit &eulaUnit()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. The language guarantees that the initialisation runs once, even when threads make
    // the first call together.
    static const CharacterUnit unit = make();
    return unit;
}
