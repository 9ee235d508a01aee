// Yelan: a Hydro bow user whose barb, skill and burst scale with Max HP. Her
// charged shots take Hunter's Path; none of her attacks uses the burst crit
// rate, her burst included.
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

// Constellation 6's barb: 156 % of the barb's HP part (Hunter's Path is added after, unscaled).
double specialBarbScaling(const S &s)
{
    // Worked from HP and the percent field, not from the finished barb result, so it does not
    // depend on the order of the attack rows. With 30000 HP and a multiplier of 20: 30000 * 20 /
    // 100 = 6000, and 6000 * 1.56 = 9360.
    return s.allHP * s.breakthroughbarbdmgpercent / 100 * 1.56;
}

// This arrow has no talent multiplier; its share is fixed, and 30000 HP gives 4200. The 14%
// appears again as plain text in the row's label and in the constellation 2 chip, so a change has
// to reach all three.
double extraArrowScaling(const S &s)
{
    return s.allHP * 0.14;
}

// Condition for the additional arrow's tile. It is a function so that the switch is read when the
// tile is shown and not when it is built.
bool c2On(const S &s)
{
    return s.yelanc2On;
}

// Condition for the special barb's tile, which stands in two panels; both copies come and go
// together because they share it.
bool c6On(const S &s)
{
    return s.yelanc6On;
}

QString blue()
{
    return swatchColor(Swatch::Blue);
}

// Shows the vaporize factor as a percentage: a vaporizeDMGpercent of 120 reads 240.0. The 2.0 must
// match the one in vaporizedChargedShot, which computes the values beside this figure.
LabelPart vaporizeFigure()
{
    return labelFigure([](const S &s) { return formatOneDecimal(2.0 * s.vaporizeDMGpercent); });
}

// The charged shot's vaporize row sits in the barb's tile, so it names its own values.
DamageTriple vaporizedChargedShot(const S &s)
{
    // Scales the charged shot's finished triple: at 120 the factor is 2.0 * 120 / 100 = 2.4. The
    // division by 100 belongs here and not in the label.
    return s.yelancaimdmg * (2.0 * s.vaporizeDMGpercent / 100);
}

// Collects field pointers, names and functions and has no state at hand. Figures, ranges and
// conditions that vary must be passed in one of those forms to stay current.
CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("yelan");
    u.multipliers = hitAndPlungeMultipliers(4);
    // The special barb and the additional arrow have no entry: one reuses the barb's multiplier
    // and the other has a fixed share of HP.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::aimdmgpercent, u"AimShootDMG", NormalAttack},
        {&S::yelancaimdmgpercent, u"ChargedAimShootDMG", NormalAttack},
        {&S::breakthroughbarbdmgpercent, u"Breakthrough Barb DMG", NormalAttack},
        {&S::lingeringlifelinedmgpercent, u"Lingering Lifeline DMG", Skill},
        {&S::depthclariondicedmgpercent, u"Depth-Clarion Dice DMG", Burst},
        {&S::exquisitethrowdmgpercent, u"Exquisite Throw DMG", Burst},
    });
    // For attacks that scale with Max HP and take no addend. The barbs also scale with HP but need
    // Hunter, so they are written out below.
    const auto hp = [](DamageTriple S::*result, double S::*percent, AttackKind kind) {
        return AttackRow{result, percent, Element::Hydro, kind, {}, CritRate::All, echoesUsual, Stat::HP};
    };
    // The charged shot names no stat and keeps the row's default, while the barb right after it
    // asks for Stat::HP. Rows with a null percent field get their base from a scaling function,
    // and for these two that function returns a share of HP.
    u.attacks = {
        {&S::yelancaimdmg, &S::yelancaimdmgpercent, Element::Hydro, AttackKind::Charged, {Hunter}},
        {&S::breakthroughbarbdmg, &S::breakthroughbarbdmgpercent, Element::Hydro, AttackKind::Charged, {Hunter},
         CritRate::All, echoesUsual, Stat::HP},
        // Both computed whatever their switches hold; the switches only show them.
        {&S::spbreakthroughbarbdmg, nullptr, Element::Hydro, AttackKind::Charged, {Hunter}, CritRate::All,
         echoesUsual, Stat::HP, specialBarbScaling},
        hp(&S::lingeringlifelinedmg, &S::lingeringlifelinedmgpercent, AttackKind::Skill),
        hp(&S::depthclariondicedmg, &S::depthclariondicedmgpercent, AttackKind::Burst),
        hp(&S::exquisitethrowdmg, &S::exquisitethrowdmgpercent, AttackKind::Burst),
        {&S::addtionalexquisitethrowdmg, nullptr, Element::Hydro, AttackKind::Burst, {}, CritRate::All, echoesUsual,
         Stat::HP, extraArrowScaling},
    };

    // Sets the colour and leaves the placement to own, so that own can also take the drop-downs
    // and the slider, which do not pass through here.
    const auto chip = [](ControlDescriptor c) {
        c.selectedColor = swatchColor(Swatch::Blue, 300);
        return c;
    };
    const auto flag = [&](const QString &field, const QString &key) { return chip(flagChip(field, keyLabel(key))); };
    // Each control on a line of its own; the text-and-control lines centred.
    const auto own = [](ControlDescriptor c) {
        // Works on a copy. The kind decides the rest: filter chips keep their alignment, other
        // controls are centred, and drop-downs also get a fixed width.
        c.line = LineBreak::Own;
        if (c.kind != ControlKind::FilterChip)
            c.align = LineAlign::Center;
        if (c.kind == ControlKind::DropDown)
            c.width = 50;
        return c;
    };
    // The slider sets the time, while its label shows the bonus that results. By the chip's text
    // the bonus starts at 1% and grows 3.5% a second, so 14 seconds give 1 + 14 * 3.5 = 50, the
    // stated cap; that is where the range ends.
    ControlDescriptor adaptTime = intSlider(
        QStringLiteral("adaptwitheasetime"), {0, 14, 14},
        {labelKey(QStringLiteral("DMG Bonus")), labelLiteral(QStringLiteral(": ")), figureOf(&S::adaptwitheasedmgpercent),
         labelLiteral(QStringLiteral("%"))});
    // Makes the slider's value show the bonus as well, in place of the number of seconds it is set
    // to.
    adaptTime.valueText = {figureOf(&S::adaptwitheasedmgpercent)};
    adaptTime.selectedColor = swatchColor(Swatch::Blue);
    adaptTime.backgroundColor = swatchColor(Swatch::Blue, 300);
    // The first chip just explains the passive and is drawn as selected by its always() rule; the
    // drop-down below it makes the choice, from 1 to 4 types. The slider likewise comes right
    // after the switch it belongs to.
    u.talentControls = {
        own(chip(displayChip(keyLabel(QStringLiteral("Turn Control:When the party has 1/2/3/4 Elemental Types, Yelan's "
                                                 "Max HP + 6%/12%/18%/30%")),
                         SelectionRule::always()))),
        own(intDropDown(QStringLiteral("yelanpartynum"), numberItems(1, 4),
                        keyLabel(QStringLiteral("Party Elemental Types")))),
        own(flag(QStringLiteral("adaptwitheaseOn"),
                 QStringLiteral("Adapt With Ease:As Exquisite Throw is in play + 1% DMG at first, +3.5% DMG every "
                                "second, up to 50% DMG"))),
        own(adaptTime),
    };
    // The stack count stops at 4 because each stack is worth 10% and the text caps the bonus at
    // 40%. The switch names have to match the members that c2On and c6On read, which the compiler
    // cannot check for text.
    u.constellationControls = {
        own(flag(QStringLiteral("yelanc2On"),
                 QStringLiteral("Constellation2: Exquisite Throw fire an additional water arrow with 14% Max HP DMG"))),
        own(flag(QStringLiteral("yelanc4On"),
                 QStringLiteral("Constellation4: Every enemy marked by Lingering Lifeline + 10% HP. up to 40%"))),
        own(intDropDown(QStringLiteral("yelanc4stack"), numberItems(1, 4),
                        keyLabel(QStringLiteral("Constellation4 Stack")))),
        own(flag(QStringLiteral("yelanc6On"),
                 QStringLiteral("Constellation6: Mastermind state make Yelan's Normal Attacks be special "
                                "Breakthrough Barb with 156% normal Breakthrough Barb DMG"))),
    };

    const Shades hydro = lightShades(Swatch::Blue);
    const Shades physical = darkShades(Swatch::Grey);
    const auto vaporize = [&] { return reactionRow(Reaction::Vaporize, 2.0, hydro).withLabelColour(blue()); };
    // Takes a finished label and not a key with its percent field, because the special barb, the
    // throw and the additional arrow each need a label in another form. The vaporize row works on
    // the tile's title.
    const auto hydroTile = [&](const Label &label, DamageTriple S::*values) {
        return tile(damageRow(label, hydro, values), {vaporize()});
    };
    const auto hit = [&](const QString &key, double S::*percent, DamageTriple S::*values) {
        return damageRow(multiplierLabel(key, percent), physical, values);
    };
    // Makes a new tile at each call, as the normal and skill panels both hold one. The label
    // prints the ordinary barb's multiplier followed by "% * 156%)", the same product that
    // specialBarbScaling computes.
    const auto specialBarb = [&] {
        return hydroTile(multiplierLabel(QStringLiteral("Special Breakthrough Barb Damage"),
                                         &S::breakthroughbarbdmgpercent, QStringLiteral("% * 156%)")),
                         &S::spbreakthroughbarbdmg)
            .shownOnlyWhen(c6On);
    };
    // The vaporize row that comes first belongs to the title, the barb. The charged shot stands
    // lower in the same tile, so its reaction row carries its own values through
    // vaporizedChargedShot; a second vaporize() would react on the barb again.
    u.normalPanel = {
        tile(damageRow(multiplierLabel(QStringLiteral("Breakthrough Barb Damage"), &S::breakthroughbarbdmgpercent),
                       hydro, &S::breakthroughbarbdmg),
             {
                 vaporize(),
                 hit(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::hit1dmg),
                 hit(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::hit2dmg),
                 hit(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::hit3dmg),
                 hit(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, &S::hit4dmg),
                 hit(QStringLiteral("Aim Shoot Damage"), &S::aimdmgpercent, &S::aimdmg),
                 hit(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, &S::plungedmg),
                 hit(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, &S::lplungedmg),
                 hit(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, &S::hplungedmg),
                 damageRow(multiplierLabel(QStringLiteral("Charged Aim Shoot Damage"), &S::yelancaimdmgpercent), hydro,
                           &S::yelancaimdmg),
                 damageRow({labelKey(QStringLiteral("Vaporize")), labelLiteral(QStringLiteral(":(")), vaporizeFigure(),
                            labelLiteral(QStringLiteral("%)"))},
                           hydro, vaporizedChargedShot)
                     .withLabelColour(blue()),
             }),
        specialBarb(),
    };
    u.skillPanel = {
        hydroTile(multiplierLabel(QStringLiteral("Lingering Lifeline Damage"), &S::lingeringlifelinedmgpercent),
                  &S::lingeringlifelinedmg),
        specialBarb(),
    };
    // The "× 3" of the throw is part of the label, and the values are not multiplied by it. The
    // condition is put on the whole additional arrow tile, so its vaporize row disappears with it.
    u.burstPanel = {
        hydroTile(multiplierLabel(QStringLiteral("Depth-Clarion Dice Damage"), &S::depthclariondicedmgpercent),
                  &S::depthclariondicedmg),
        hydroTile(multiplierLabel(QStringLiteral("Exquisite Throw Damage"), &S::exquisitethrowdmgpercent,
                                  QString::fromUtf16(u"% × 3)")),
                  &S::exquisitethrowdmg),
        hydroTile({labelKey(QStringLiteral("Addtional Exquisite Throw Damage")), labelLiteral(QStringLiteral(":(14%)"))},
                  &S::addtionalexquisitethrowdmg)
            .shownOnlyWhen(c2On),
    };
    return u;
}

} // namespace

const CharacterUnit &yelanUnit()
{
    // One unit, built at the first call and handed out by reference afterwards. Both special barb
    // tiles live in it all the time; c6On decides whether they are shown.
    static const CharacterUnit unit = make();
    return unit;
}
