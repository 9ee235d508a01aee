// Raiden: an Electro polearm user whose burst consumes Resolve stacks; the
// initial slash and every attack of the burst state scale with them, and her
// second constellation lets the burst ignore part of the enemy's DEF.
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

// The text must end in a zero character, because no length is given and QString::fromUtf16 then
// reads up to the terminator. It serves for punctuation such as ": " and "%)", while wording goes
// through labelKey.
LabelPart lit(const char16_t *text)
{
    return labelLiteral(QString::fromUtf16(text));
}

// Base damage of the opening slash. The talent multiplier and the stack bonus are both percentages
// of ATK, so they are summed before ATK is applied. With 2000 ATK, a 400% multiplier, 4% per stack
// and 60 stacks this is 2000 × (4 + 2.4) = 12800. At zero stacks only the plain multiplier is
// left. The per-stack percentage is multiplied by the stacks before the division, so the sum stays
// in floating point.
double musounohitotachiScaling(const S &s)
{
    return s.allatk * (s.musounohitotachidmgpercent / 100 + s.resolveinitpercent * s.resolvestack / 100);
}

// The same formula for the hits after the opening slash, with resolvepercent in place of
// resolveinitpercent. The hit's multiplier field is a template argument, so each instance is an
// ordinary function that takes only the state and can be put in an attack row like
// musounohitotachiScaling. With 2000 ATK, an 80% multiplier, 0.7% per stack and 60 stacks it gives
// 2000 × (0.8 + 0.42) = 2440.
template <double S::*multiplier>
double musoushinsetsuScaling(const S &s)
{
    return s.allatk * (s.*multiplier / 100 + s.resolvepercent * s.resolvestack / 100);
}

// The constellation's share of the enemy's DEF that the burst ignores.
void burstDefFactor(const S &s, CritMode, HitParts &p)
{
    // The share is a fraction, not a percentage: 0.6 stands for 60%. The factor is assigned
    // whether the constellation is on or off, so it replaces what the row held before. The crit
    // mode plays no part in it.
    p.defFactor = defFactor(s, s.raidenc2On ? 0.6 : 0.0);
}

// Turns Energy Recharge above 100% into extra energy. With 250 ER the bonus is 150 × 0.6 = 90%,
// and a base restoration of 2.5 becomes 1.9 × 2.5 = 4.75. At exactly 100 ER the base value comes
// through unchanged.
void energyRestoration(S &s)
{
    // This has to come first, since the next statement reads the percentage it stores.
    s.musouisshinenergyrestorationpercent = (s.allER - 100) * 0.6;
    // The result goes to its own field and the talent's base value stays untouched, so running
    // this again doesn't compound the bonus.
    s.musouisshinenergyrestorationvalue =
        (1 + s.musouisshinenergyrestorationpercent / 100) * s.musouisshinenergyrestoration;
}

// Builds the description once. It holds field pointers, functions and labels but no computed
// numbers, so the same unit stays valid while the state changes.
CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("raiden");
    // The 5 matches the five normal hits listed in normalPanel; her own multipliers are appended
    // to this list.
    u.multipliers = hitAndPlungeMultipliers(5);
    // The last value of an entry picks the talent whose level applies. The two Resolve percentages
    // and the energy restoration are not hits, but they grow with the burst level too and have to
    // be here because the scaling functions and energyRestoration read them.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::chargedattackdmgpercent, u"ChargedAttackDMG", NormalAttack},
        {&S::transcendencedmgpercent, u"transcendence", Skill},
        {&S::transcendenceburstbuff, u"transcendencebuff", Skill},
        {&S::transcendencecodmgpercent, u"transcendenceco", Skill},
        {&S::musounohitotachidmgpercent, u"Secret Art: Musoushinsetsu Musounohitotachi DMG", Burst},
        {&S::musoushinsetsuhit1dmgpercent, u"Secret Art: Musoushinsetsu 1hitDMG", Burst},
        {&S::musoushinsetsuhit2dmgpercent, u"Secret Art: Musoushinsetsu 2hitDMG", Burst},
        {&S::musoushinsetsuhit3dmgpercent, u"Secret Art: Musoushinsetsu 3hitDMG", Burst},
        {&S::musoushinsetsuhit4dmgpercent, u"Secret Art: Musoushinsetsu 4hitDMG", Burst},
        {&S::musoushinsetsuhit5dmgpercent, u"Secret Art: Musoushinsetsu 5hitDMG", Burst},
        {&S::musoushinsetsuchargedatkdmgpercent, u"Secret Art: Musoushinsetsu ChargedAttackDMG", Burst},
        {&S::musoushinsetsuplungedmgpercent, u"Secret Art: Musoushinsetsu PlungeDMG", Burst},
        {&S::musoushinsetsulplungedmgpercent, u"Secret Art: Musoushinsetsu LPlungeDMG", Burst},
        {&S::musoushinsetsuhplungedmgpercent, u"Secret Art: Musoushinsetsu HPlungeDMG", Burst},
        {&S::resolveinitpercent, u"Resolve Bonus Init", Burst},
        {&S::resolvepercent, u"Resolve Bonus", Burst},
        {&S::musouisshinenergyrestoration, u"Musou Isshin Energy Restoration", Burst},
    });
    // Shared recipe for the burst rows: they differ only in the result field and the scaling
    // function. The multiplier pointer is null because the scaling function already includes the
    // multiplier along with the stacks.
    const auto burst = [](DamageTriple S::*result, ScalingHook scaling) {
        // The values are positional, so echoesUsual and Stat::Atk have to be spelled out to reach
        // the scaling and DEF hooks behind them.
        return AttackRow{result, nullptr, Element::Electro, AttackKind::Burst, {Aggravate}, CritRate::AllPlusBurst,
                         echoesUsual, Stat::Atk, scaling, burstDefFactor};
    };
    // The two skill rows use their multiplier directly, so neither the stacks nor the DEF
    // reduction touches them. In the burst rows the result field and the template argument must
    // name the same hit; the compiler accepts a mismatch, and the row would then show one hit's
    // damage under another's name.
    u.attacks = {
        {&S::transcendencedmg, &S::transcendencedmgpercent, Element::Electro, AttackKind::Skill, {Aggravate}},
        {&S::transcendencecodmg, &S::transcendencecodmgpercent, Element::Electro, AttackKind::Skill, {Aggravate}},
        burst(&S::musounohitotachidmg, musounohitotachiScaling),
        burst(&S::musoushinsetsuhit1dmg, musoushinsetsuScaling<&S::musoushinsetsuhit1dmgpercent>),
        burst(&S::musoushinsetsuhit2dmg, musoushinsetsuScaling<&S::musoushinsetsuhit2dmgpercent>),
        burst(&S::musoushinsetsuhit3dmg, musoushinsetsuScaling<&S::musoushinsetsuhit3dmgpercent>),
        burst(&S::musoushinsetsuhit4dmg, musoushinsetsuScaling<&S::musoushinsetsuhit4dmgpercent>),
        burst(&S::musoushinsetsuhit5dmg, musoushinsetsuScaling<&S::musoushinsetsuhit5dmgpercent>),
        burst(&S::musoushinsetsuchargedatkdmg, musoushinsetsuScaling<&S::musoushinsetsuchargedatkdmgpercent>),
        burst(&S::musoushinsetsuplungedmg, musoushinsetsuScaling<&S::musoushinsetsuplungedmgpercent>),
        burst(&S::musoushinsetsulplungedmg, musoushinsetsuScaling<&S::musoushinsetsulplungedmgpercent>),
        burst(&S::musoushinsetsuhplungedmg, musoushinsetsuScaling<&S::musoushinsetsuhplungedmgpercent>),
    };
    // The attack rows above read neither of the two fields this hook writes; they serve the
    // Enlightened One label.
    u.after = energyRestoration;

    // Only shows what her passive gives; a tap does nothing at all.
    const Label enlightenedLabel{
        labelKey(QStringLiteral("Enlightened One:Musou Isshin Energy restoration +")),
        labelFigure([](const S &s) { return formatOneDecimal(s.musouisshinenergyrestorationpercent); }),
        lit(u"%("),
        labelFigure([](const S &s) { return formatOneDecimal(s.musouisshinenergyrestorationvalue); }),
        labelKey(QStringLiteral(") & Electro DMG +")),
        labelFigure([](const S &s) { return formatOneDecimal((s.allER - 100) * 0.4); }),
        lit(u"%"),
    };
    // With 250 ER and a base restoration of 2.5 the label shows 90% and 4.75 from
    // energyRestoration, then 150 × 0.4 = 60% Electro DMG. That last figure is worked out inside
    // the label and not stored in the state.
    ControlDescriptor enlightened = inertChip(enlightenedLabel, SelectionRule::always());
    enlightened.id = QStringLiteral("inertchip:enlightenedone");
    // Selected and background colour are the same, so the chip looks alike in both conditions.
    enlightened.selectedColor = swatchColor(Swatch::Purple, 200);
    enlightened.backgroundColor = swatchColor(Swatch::Purple, 200);
    enlightened.line = LineBreak::Own;
    // The string names the state field that both scaling functions read, so the slider drives
    // every burst row. Its values run from 0 to 60.
    ControlDescriptor resolve =
        intSlider(QStringLiteral("resolvestack"), {0, 60, 60},
                  {labelKey(QStringLiteral("Resolve Stack")), lit(u": "),
                   labelFigure([](const S &s) { return formatInt(s.resolvestack); })});
    // The bare number without the caption, unlike the slider's label.
    resolve.valueText = {labelFigure([](const S &s) { return formatInt(s.resolvestack); })};
    resolve.selectedColor = swatchColor(Swatch::Purple);
    resolve.backgroundColor = swatchColor(Swatch::Purple, 200);
    resolve.align = LineAlign::Center;
    u.talentControls = {enlightened, resolve};
    // The string has to match the flag that burstDefFactor tests, or the chip would not control
    // the DEF reduction.
    ControlDescriptor c2 = flagChip(
        QStringLiteral("raidenc2On"),
        keyLabel(QStringLiteral("Constellation2: Musou no Hitotachi and Musou Isshin ignore 60% of opponents' DEF")));
    c2.line = LineBreak::Own;
    u.constellationControls = {c2};

    const Shades physical = darkShades(Swatch::Grey);
    const Shades electro = darkShades(Swatch::Purple);
    // Each call must pass the multiplier and the result of the same hit. The closing text only
    // changes the label: the fourth hit passes "% × 2)" to show that it strikes twice, and no
    // damage is multiplied here.
    const auto row = [&](const QString &key, double S::*percent, DamageTriple S::*values,
                         const QString &closing = QStringLiteral("%)")) {
        return damageRow(multiplierLabel(key, percent, closing), physical, values);
    };
    // The top row is the total of the whole loop and the tile holds the single hits. The generic
    // results shown here, such as hit1dmg and chargedatkdmg, are not filled by the rows of
    // u.attacks above.
    u.normalPanel = {
        tile(damageRow({labelKey(QStringLiteral("Normal Attack Damage")), lit(u"/"),
                        labelKey(QStringLiteral("per loop")), lit(u":(100%)")},
                       physical, &S::natkalldmg),
             {
                 row(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::hit1dmg),
                 row(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::hit2dmg),
                 row(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::hit3dmg),
                 row(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, &S::hit4dmg, QString::fromUtf16(u"% × 2)")),
                 row(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent, &S::hit5dmg),
                 row(QStringLiteral("Charged Attack Damage"), &S::chargedattackdmgpercent, &S::chargedatkdmg),
                 row(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, &S::plungedmg),
                 row(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, &S::lplungedmg),
                 row(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, &S::hplungedmg),
             }),
    };
    // transcendenceburstbuff is only displayed: no attack row or scaling function in this unit
    // adds it to the burst.
    u.skillPanel = {
        damageRow({labelKey(QStringLiteral("Transcendence: Baleful Omen")), lit(u":("),
                   figureOf(&S::transcendencedmgpercent), lit(u"%) "), figureOf(&S::transcendenceburstbuff),
                   labelKey(QStringLiteral("% Per energy E-Burst DMG Bonus"))},
                  electro, &S::transcendencedmg),
        gap(),
        damageRow(multiplierLabel(QStringLiteral("Transcendence: Baleful Omen Coordinated Atk"),
                                  &S::transcendencecodmgpercent),
                  electro, &S::transcendencecodmg),
    };
    // key:(multiplier%) + Resolve Bonus:(per stack x stacks, two decimals%)
    const auto resolved = [&](const QString &key, double S::*percent, DamageTriple S::*values,
                              double (*bonus)(const S &)) {
        // Multiplier and bonus are printed apart, while the scaling functions add them. The inner
        // lambda copies the bonus pointer because the label is still evaluated after make has
        // returned, when a reference to the parameter would dangle.
        return damageRow({labelKey(key), lit(u":("), figureOf(percent), lit(u"%) + "),
                          labelKey(QStringLiteral("Resolve Bonus")), lit(u":("),
                          labelFigure([bonus](const S &s) { return formatFixed(bonus(s), 2); }), lit(u"%)")},
                         electro, values);
    };
    // These two capture nothing, so they convert to the plain function pointer that resolved
    // expects. They repeat the stack products of the scaling functions without the division by
    // 100, so a change to either formula belongs in both places. At 4% per stack and 60 stacks the
    // label reads 240.00.
    const auto initBonus = [](const S &s) { return s.resolveinitpercent * s.resolvestack; };
    const auto laterBonus = [](const S &s) { return s.resolvepercent * s.resolvestack; };
    // Only the opening slash takes initBonus; the rows in the tile take laterBonus, the same split
    // as between the two scaling functions.
    u.burstPanel = {
        tile(resolved(QStringLiteral("Musounohitotachi"), &S::musounohitotachidmgpercent, &S::musounohitotachidmg,
                      initBonus),
             {
                 resolved(QStringLiteral("1-Hit Damage"), &S::musoushinsetsuhit1dmgpercent,
                          &S::musoushinsetsuhit1dmg, laterBonus),
                 resolved(QStringLiteral("2-Hit Damage"), &S::musoushinsetsuhit2dmgpercent,
                          &S::musoushinsetsuhit2dmg, laterBonus),
                 resolved(QStringLiteral("3-Hit Damage"), &S::musoushinsetsuhit3dmgpercent,
                          &S::musoushinsetsuhit3dmg, laterBonus),
                 resolved(QStringLiteral("4-Hit Damage"), &S::musoushinsetsuhit4dmgpercent,
                          &S::musoushinsetsuhit4dmg, laterBonus),
                 resolved(QStringLiteral("5-Hit Damage"), &S::musoushinsetsuhit5dmgpercent,
                          &S::musoushinsetsuhit5dmg, laterBonus),
                 resolved(QStringLiteral("Charged Attack Damage"), &S::musoushinsetsuchargedatkdmgpercent,
                          &S::musoushinsetsuchargedatkdmg, laterBonus),
                 resolved(QStringLiteral("Plunge Damage"), &S::musoushinsetsuplungedmgpercent,
                          &S::musoushinsetsuplungedmg, laterBonus),
                 resolved(QStringLiteral("Low Plunge Damage"), &S::musoushinsetsulplungedmgpercent,
                          &S::musoushinsetsulplungedmg, laterBonus),
                 resolved(QStringLiteral("High Plunge Damage"), &S::musoushinsetsuhplungedmgpercent,
                          &S::musoushinsetsuhplungedmg, laterBonus),
             }),
    };
    return u;
}

} // namespace

// It stands outside the unnamed namespace because the registry declares and calls it by this name,
// the key followed by Unit.
const CharacterUnit &raidenUnit()
{
    // Built on the first call and kept until the program ends, so the pointer stored by
    // characterUnits stays valid.
    static const CharacterUnit unit = make();
    return unit;
}
