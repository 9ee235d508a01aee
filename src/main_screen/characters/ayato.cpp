// Kamisato Ayato: a Hydro sword user. His normal attacks are the generic
// Physical ones; in his skill state they become Shunsuiken hits, which add
// Namisen's share of his Max HP per stack. Every Hydro attack has a vaporize
// row of its own.
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

// His Shunsuiken hits add 35.28 % of ATK on a crit as well, not 70 %.
constexpr EchoesShares shunsuikenEchoes{35.28, 35.28};

// The percent field is a template argument, so each hit gets a plain function of its own that
// reads just the state. With 2000 ATK, a percent of 50, 20000 HP, a Namisen bonus of 0.5 and 4
// stacks, the result is 1000 + 400 = 1400. At 0 stacks only the ATK part remains.
template <double S::*percent>
double withNamisen(const S &s)
{
    return s.allatk * (s.*percent) / 100 + s.allHP * s.namisendmgbonuspercent * s.namisenstack / 100;
}

// The factor is the 450% in the row's label: 2000 ATK gives 9000. Unlike the three numbered hits,
// this one has neither a percent field nor a Namisen share.
double extraShunsuiken(const S &s)
{
    return s.allatk * 4.5;
}

// Constellation 1: 40 points more in the bonus factor.
void c1Bonus(const S &s, CritMode, HitParts &p)
{
    // Added to extraBonus rather than assigned, so a bonus already there survives. The crit mode
    // is ignored, which means crit and non-crit results get the same 40 points.
    if (s.ayatoc1On)
        p.extraBonus += 40;
}

// Decides only whether the extra hit's panel row is shown; its attack row is in the table whatever
// this returns.
bool c6On(const S &s)
{
    return s.ayatoc6On;
}

LabelPart lit(const char16_t *text)
{
    return labelLiteral(QString::fromUtf16(text));
}

// Takes the chip by value and returns the changed copy, so it can wrap a chip builder's result
// directly. It sets the selected colour and the line break and leaves the other members alone.
ControlDescriptor blueChip(ControlDescriptor c)
{
    c.selectedColor = swatchColor(Swatch::Blue, 300);
    c.line = LineBreak::Own;
    return c;
}

// Builds the unit in the order multipliers, attacks, controls, panels. Text or limits that depend
// on the build are given as functions of the state, because this runs once and its result is then
// shared.
CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("ayato");
    u.multipliers = hitAndPlungeMultipliers(5);
    u.multipliers.insert(u.multipliers.end(), {
        {&S::chargedattackdmgpercent, u"ChargedAttackDMG", NormalAttack},
        {&S::shunsuikenhit1dmgpercent, u"Shunsuiken 1hit DMG", Skill},
        {&S::shunsuikenhit2dmgpercent, u"Shunsuiken 2hit DMG", Skill},
        {&S::shunsuikenhit3dmgpercent, u"Shunsuiken 3hit DMG", Skill},
        {&S::waterillusiondmgpercent, u"Water Illusion DMG", Skill},
        {&S::bloomwaterbladedmgpercent, u"Bloomwater Blade DMG", Burst},
    });
    // The percent is null because the scaling hook returns the complete base damage, percent
    // included. Crit rate and stat are written out because the hooks come after them in the
    // initialiser. c1Bonus is attached here, so all four Shunsuiken rows get it, the extra hit
    // too.
    const auto shunsuiken = [](DamageTriple S::*result, ScalingHook scaling) {
        return AttackRow{result, nullptr, Element::Hydro, AttackKind::Normal, {Echoes, YunJin}, CritRate::All,
                         shunsuikenEchoes, Stat::Atk, scaling, c1Bonus};
    };
    // Every expectation takes allCR alone, his burst's too.
    u.attacks = {
        shunsuiken(&S::shunsuikenhit1dmg, withNamisen<&S::shunsuikenhit1dmgpercent>),
        shunsuiken(&S::shunsuikenhit2dmg, withNamisen<&S::shunsuikenhit2dmgpercent>),
        shunsuiken(&S::shunsuikenhit3dmg, withNamisen<&S::shunsuikenhit3dmgpercent>),
        shunsuiken(&S::shunsuikenextradmg, extraShunsuiken),
        {&S::waterillusiondmg, &S::waterillusiondmgpercent, Element::Hydro, AttackKind::Skill},
        {&S::bloomwaterbladedmg, &S::bloomwaterbladedmgpercent, Element::Hydro, AttackKind::Burst},
    };

    // Shows a figure and switches nothing, so its rule is always() and no flag is named. The
    // number is read from the state each time the label is made.
    ControlDescriptor namisen = blueChip(displayChip(
        {labelKey(QStringLiteral("Namisen:Shunsuiken DMG +")),
         labelFigure([](const S &s) { return formatOneDecimal(s.namisendmgbonuspercent); }),
         labelKey(QStringLiteral("% Max HP/Stack"))},
        SelectionRule::always()));
    // Set by hand, as this chip has no state field to take a name from; the prefix keeps it apart
    // from ids that are field names.
    namisen.id = QStringLiteral("displaychip:namisen");
    ControlDescriptor stacks = intSlider(QStringLiteral("namisenstack"), {0, 4, 4},
                                         {labelKey(QStringLiteral("Namisen Stack")), lit(u": "),
                                          labelFigure([](const S &s) { return formatInt(s.namisenstack); })});
    // The unit is built once, so a fixed range could not follow ayatoc2On. This function picks it
    // from the state: up to 5 stacks with the flag on, up to 4 otherwise.
    stacks.rangeFromState = [](const S &s) { return s.ayatoc2On ? SliderRange{0, 5, 5} : SliderRange{0, 4, 4}; };
    stacks.selectedColor = swatchColor(Swatch::Blue);
    stacks.backgroundColor = swatchColor(Swatch::Blue, 300);
    stacks.align = LineAlign::Center;
    ControlDescriptor suiyuu = blueChip(flagChip(
        QStringLiteral("suiyuuOn"),
        {labelKey(QStringLiteral("Kamisato Art:Suiyuu:Chara within Normal ATK DMG +")),
         labelFigure([](const S &s) { return formatOneDecimal(s.suiyuunormalatkdmgbonuspercent); }), lit(u"%")}));
    // The controls are copied into the list, so all styling and the namisen id have to be set
    // above this line.
    u.talentControls = {namisen, stacks, suiyuu};
    u.constellationControls = {
        blueChip(flagChip(QStringLiteral("ayatoc1On"),
                          keyLabel(QStringLiteral(
                              "Constellation1: Shunsuiken DMG + 40% against enemies with 50%HP or less")))),
        blueChip(flagChip(QStringLiteral("ayatoc2On"),
                          keyLabel(QStringLiteral("Constellation2: Namisen Max Stack increase to 5.Max HP +50% "
                                                  "when at least 3 Namisen Stacks")))),
        blueChip(flagChip(QStringLiteral("ayatoc6On"),
                          keyLabel(QStringLiteral("Constellation6: 2 extra Shunsuiken, DMG based on 450% ATK")))),
    };

    const Shades grey = darkShades(Swatch::Grey);
    const Shades hydro = lightShades(Swatch::Blue);
    // Row for a Physical attack, always grey. The closing text can be replaced, as the 4-hit row
    // does to show that it strikes twice.
    const auto g = [&](const QString &key, double S::*percent, DamageTriple S::*values,
                       const QString &closing = QStringLiteral("%)")) {
        return damageRow(multiplierLabel(key, percent, closing), grey, values);
    };
    // Wraps a finished title row in a tile with one vaporize row, using 2.0, the factor when Hydro
    // is the triggering element. It takes the row itself, not a key and percent, so the extra hit
    // with its hand-written label can use it too.
    const auto vaporized = [&](PanelItem title) {
        return tile(std::move(title),
                    {reactionRow(Reaction::Vaporize, 2.0, hydro).withLabelColour(swatchColor(Swatch::Blue))});
    };
    // For Hydro attacks with a percent field: builds the labelled row and passes it to vaporized,
    // so none of them lacks its reaction row.
    const auto h = [&](const QString &key, double S::*percent, DamageTriple S::*values) {
        return vaporized(damageRow(multiplierLabel(key, percent), hydro, values));
    };
    // Only the Physical attacks appear here. The Shunsuiken hits are in the skill panel, although
    // their attack kind is Normal.
    u.normalPanel = {
        tile(damageRow({labelKey(QStringLiteral("Normal Attack Damage")), lit(u"/"),
                        labelKey(QStringLiteral("per loop")), lit(u":(100%)")},
                       grey, &S::natkalldmg),
             {
                 g(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::hit1dmg),
                 g(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::hit2dmg),
                 g(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::hit3dmg),
                 g(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, &S::hit4dmg, QString::fromUtf16(u"% × 2)")),
                 g(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent, &S::hit5dmg),
                 g(QStringLiteral("Charged Attack Damage"), &S::chargedattackdmgpercent, &S::chargedatkdmg),
                 g(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, &S::plungedmg),
                 g(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, &S::lplungedmg),
                 g(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, &S::hplungedmg),
             }),
    };
    // The extra hit has no percent field, so its label spells out 450% × 2 and must be kept in
    // step with the 4.5 in extraShunsuiken. The shown value is the one field shunsuikenextradmg;
    // the count of two is text. Its whole tile, vaporize row included, depends on c6On.
    u.skillPanel = {
        h(QStringLiteral("Shunsuiken 1-Hit Damage"), &S::shunsuikenhit1dmgpercent, &S::shunsuikenhit1dmg),
        h(QStringLiteral("Shunsuiken 2-Hit Damage"), &S::shunsuikenhit2dmgpercent, &S::shunsuikenhit2dmg),
        h(QStringLiteral("Shunsuiken 3-Hit Damage"), &S::shunsuikenhit3dmgpercent, &S::shunsuikenhit3dmg),
        vaporized(damageRow({labelKey(QStringLiteral("Shunsuiken Extra Damage")), lit(u":(450% × 2)")}, hydro,
                            &S::shunsuikenextradmg))
            .shownOnlyWhen(c6On),
        h(QStringLiteral("WaterIllusion Damage"), &S::waterillusiondmgpercent, &S::waterillusiondmg),
    };
    u.burstPanel = {
        h(QStringLiteral("Bloomwater Blade DMG"), &S::bloomwaterbladedmgpercent, &S::bloomwaterbladedmg),
    };
    return u;
}

} // namespace

const CharacterUnit &ayatoUnit()
{
    // Created at the first call and never rebuilt. Later changes to the state therefore reach the
    // unit only through the member pointers and functions stored in it.
    static const CharacterUnit unit = make();
    return unit;
}
