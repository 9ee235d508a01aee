// Yae Miko: an Electro catalyst user. Every attack of hers is Electro and
// takes the aggravate addend; her Sesshou Sakura's multiplier row follows the
// totem's level, and her sixth constellation lets it ignore part of the DEF.
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

// Builds the multiplier's name from the state: level 3 gives "Sesshou Sakura LV3 DMG". The name
// follows the totem's level slider, so it has to be worked out at each call.
QString sesshouSakuraKey(const S &s)
{
    return QStringLiteral("Sesshou Sakura LV") + formatInt(s.sesshousakuralv) + QStringLiteral(" DMG");
}

// Hook for the Sesshou Sakura row alone; her other attacks keep the usual DEF factor even with
// constellation 6 on.
void sesshouSakuraDef(const S &s, CritMode, HitParts &p)
{
    // Replaces the factor with one worked out afresh for 0.6, the 60% that the chip's text names.
    // Because it assigns and does not multiply, the factor that stood there before does not count
    // a second time.
    if (s.yaec6On)
        p.defFactor = defFactor(s, 0.6);
}

// Turns a terminated UTF-16 literal into a label part, which keeps the many short pieces of the
// labels below readable.
LabelPart lit(const char16_t *text)
{
    return labelLiteral(QString::fromUtf16(text));
}

// Works on its own copy of the chip and returns it. It sets colour and line but not the id, so the
// blessing chip gets its id in a separate step.
ControlDescriptor purpleChip(ControlDescriptor c)
{
    c.selectedColor = swatchColor(Swatch::Purple, 300);
    c.line = LineBreak::Own;
    return c;
}

CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("yae");
    u.multipliers = hitAndPlungeMultipliers(3);
    // The Sesshou Sakura entry leaves its fixed name empty and gives sesshouSakuraKey instead,
    // because the name changes with the level. The others have constant names.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::chargedattackdmgpercent, u"ChargedAttackDMG", NormalAttack},
        {&S::sesshousakuradmgpercent, {}, Skill, sesshouSakuraKey},
        {&S::tenkokenshindmgpercent, u"Tenko Kenshin DMG", Burst},
        {&S::tenkothunderboltdmgpercent, u"Tenko Thunderbolt DMG", Burst},
    });
    // The default addend is Aggravate, so rows that pass no list still get it. A list that is
    // passed replaces the default and does not add to it.
    const auto electro = [](DamageTriple S::*result, double S::*percent, AttackKind kind,
                            std::array<Addend, 4> addends = {Aggravate}) {
        return AttackRow{result, percent, Element::Electro, kind, addends};
    };
    // Repeats Aggravate, since passing this list drops the lambda's default. It fills all four
    // slots of the array, so one more addend would not compile without a larger array.
    const std::array<Addend, 4> hitAddends{Echoes, Moonglow, Aggravate, YunJin};
    // The Sesshou Sakura row is written out because it needs the DEF hook, which the lambda has no
    // parameter for. It must therefore name Aggravate itself. Hits with a shared percent field
    // still write to result fields of her own.
    u.attacks = {
        electro(&S::yaehit1dmg, &S::hit1dmgpercent, AttackKind::Normal, hitAddends),
        electro(&S::yaehit2dmg, &S::hit2dmgpercent, AttackKind::Normal, hitAddends),
        electro(&S::yaehit3dmg, &S::hit3dmgpercent, AttackKind::Normal, hitAddends),
        electro(&S::yaechargedatkdmg, &S::chargedattackdmgpercent, AttackKind::Charged),
        electro(&S::yaeplungedmg, &S::plungedmgpercent, AttackKind::Plunge),
        electro(&S::yaelplungedmg, &S::lplungedmgpercent, AttackKind::Plunge),
        electro(&S::yaehplungedmg, &S::hplungedmgpercent, AttackKind::Plunge),
        {&S::sesshousakuradmg, &S::sesshousakuradmgpercent, Element::Electro, AttackKind::Skill, {Aggravate},
         CritRate::All, echoesUsual, Stat::Atk, nullptr, sesshouSakuraDef},
        // Her burst's expectation takes allCR alone.
        electro(&S::tenkokenshindmg, &S::tenkokenshindmgpercent, AttackKind::Burst),
        electro(&S::tenkothunderboltdmg, &S::tenkothunderboltdmgpercent, AttackKind::Burst),
    };

    // The figure is computed from the state whenever the label is drawn up: 200 elemental mastery
    // gives 200 * 0.15 = 30, shown as "+30.0%". The chip displays the bonus and is no switch,
    // hence the rule always().
    ControlDescriptor blessing = purpleChip(displayChip(
        {labelKey(QStringLiteral("Enlightened Blessing")), lit(u":"), labelKey(QStringLiteral("Elemental Skill DMG")),
         lit(u" +"), labelFigure([](const S &s) { return formatOneDecimal(s.allEM * 0.15); }), lit(u"%")},
        SelectionRule::always()));
    blessing.id = QStringLiteral("displaychip:enlightenedblessing");
    // Starts with the range for constellation 2 off. The third number equals the span, 3 - 1 = 2,
    // which leaves the whole levels 1, 2 and 3.
    ControlDescriptor level = intSlider(
        QStringLiteral("sesshousakuralv"), {1, 3, 2},
        {labelKey(QStringLiteral("Sesshou Sakura LV")), lit(u": "),
         labelFigure([](const S &s) { return formatInt(s.sesshousakuralv); })});
    // The range depends on a switch that can change after the unit is built, so it is a function
    // of the state. With constellation 2 on, the levels run from 2 to 4, as the chip's text says;
    // both ranges span two steps.
    level.rangeFromState = [](const S &s) { return s.yaec2On ? SliderRange{2, 4, 2} : SliderRange{1, 3, 2}; };
    level.selectedColor = swatchColor(Swatch::Purple);
    level.backgroundColor = swatchColor(Swatch::Purple, 300);
    u.talentControls = {blessing, level};
    u.constellationControls = {
        purpleChip(flagChip(QStringLiteral("yaec2On"),
                            keyLabel(QStringLiteral("Constellation2: Sesshou Sakura increased to LV2 ~ LV4, range + 60%")))),
        purpleChip(flagChip(QStringLiteral("yaec4On"),
                            keyLabel(QStringLiteral("Constellation4: When Sesshou Sakura hits, Electro DMG + 20% for 5s")))),
        purpleChip(flagChip(QStringLiteral("yaec6On"),
                            keyLabel(QStringLiteral("Constellation6: Sesshou Sakura ignore 60% DEF")))),
    };

    const Shades purple = darkShades(Swatch::Purple);
    // Gives each row the same purple shades, since all her attacks are Electro. The closing
    // argument alters the label and not the damage.
    const auto row = [&](const QString &key, double S::*percent, DamageTriple S::*values,
                         const QString &closing = QStringLiteral("%)")) {
        return damageRow(multiplierLabel(key, percent, closing), purple, values);
    };
    // The charged attack is the title and the three hits and plunges stand under it. None of the
    // rows is a reaction row, because Aggravate is an addend and so already part of the values.
    u.normalPanel = {
        tile(row(QStringLiteral("Charged Attack Damage"), &S::chargedattackdmgpercent, &S::yaechargedatkdmg,
                 QStringLiteral("% )")),
             {
                 row(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::yaehit1dmg, QString::fromUtf16(u"% × 2)")),
                 row(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::yaehit2dmg),
                 row(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::yaehit3dmg),
                 row(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, &S::yaeplungedmg),
                 row(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, &S::yaelplungedmg),
                 row(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, &S::yaehplungedmg),
             }),
    };
    u.skillPanel = {
        row(QStringLiteral("Yakan Evocation: Sesshou Sakura DMG"), &S::sesshousakuradmgpercent, &S::sesshousakuradmg),
    };
    // The two burst hits are bare rows with a gap after each, not tiles. A gap has to be added by
    // hand with any new row that should stand apart.
    u.burstPanel = {
        row(QStringLiteral("Great Secret Art:Tenko Kenshin DMG"), &S::tenkokenshindmgpercent, &S::tenkokenshindmg),
        gap(),
        row(QStringLiteral("Tenko Thunderbolt DMG"), &S::tenkothunderboltdmgpercent, &S::tenkothunderboltdmg),
        gap(),
    };
    return u;
}

} // namespace

const CharacterUnit &yaeUnit()
{
    // The first call builds the unit and later calls return it unchanged. The level, its range and
    // its name still follow the state, because they are stored as functions.
    static const CharacterUnit unit = make();
    return unit;
}
