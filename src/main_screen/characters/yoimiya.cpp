// Yoimiya: a Pyro bow user whose skill turns her normal shots into Pyro
// ("Teika Fire Dance"); a loop fires seven arrows (hits 1 and 4 shoot two).
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

// Her skill hits add a smaller Echoes expectation than the generic hits.
constexpr EchoesShares teikaEchoes{33.13, 70.0};

// A skill hit scales the normal hit's multiplier by the skill's.
template <double S::*hit>
double teikaScaling(const S &s)
{
    // Two percentages multiply, so each is divided by 100 once: 2000 ATK with a 50 % hit and a 150
    // % bonus gives 2000 × 0.5 × 1.5 = 1500. The hit is a template argument so that each instance
    // is a plain function of the state, which make() can hand over as a scaling hook.
    return s.allatk * (s.*hit) / 100 * s.teikafiredancebonuspercent / 100;
}

// Reads the five Teika results, so it needs them computed first. That is why make() installs it as
// the unit's after step and not as an attack row.
void loopTotal(S &s)
{
    // The weights 2, 1, 1, 2, 1 add up to the seven arrows, because each stored result is the
    // damage of a single arrow.
    s.teikafiredanceallhitdmg = s.teikafiredancehit1dmg * 2 + s.teikafiredancehit2dmg + s.teikafiredancehit3dmg +
                                s.teikafiredancehit4dmg * 2 + s.teikafiredancehit5dmg;
}

// The loop with its first, fourth and seventh arrows vaporized.
DamageTriple vaporizedLoop(const S &s)
{
    // A plain factor, not a percentage: vaporizeDMGpercent of 120 gives v = 1.8, the damage of a
    // vaporized arrow relative to its unreacted one.
    const double v = 1.5 * s.vaporizeDMGpercent / 100;
    // Hit 1 shoots arrows 1 and 2, hit 2 arrow 3, hit 3 arrow 4, hit 4 arrows 5 and 6, hit 5 arrow
    // 7. Arrows 1, 4 and 7 therefore belong to hits 1, 3 and 5, and only one of hit 1's two arrows
    // takes v. With 1000 per arrow and v = 1.8 the loop gives 9400 against 7000 without the
    // reaction.
    const auto loop = [v](double h1, double h2, double h3, double h4, double h5) {
        return h1 + h1 * v + h2 + h3 * v + h4 * 2 + h5 * v;
    };
    const DamageTriple &h1 = s.teikafiredancehit1dmg, &h2 = s.teikafiredancehit2dmg,
                       &h3 = s.teikafiredancehit3dmg, &h4 = s.teikafiredancehit4dmg,
                       &h5 = s.teikafiredancehit5dmg;
    // The factor is the same for all three figures, so one formula serves nc, exp and c. Keep this
    // order, since the braces fill the result by position.
    return {loop(h1.nc, h2.nc, h3.nc, h4.nc, h5.nc), loop(h1.exp, h2.exp, h3.exp, h4.exp, h5.exp),
            loop(h1.c, h2.c, h3.c, h4.c, h5.c)};
}

// The char16_t text keeps signs such as × intact. fromUtf16 reads up to the terminating zero, so
// pass only terminated strings. The result is a literal part, which composeLabel adds without
// translating.
LabelPart lit(const char16_t *text)
{
    return labelLiteral(QString::fromUtf16(text));
}

// Field pointers tie the parts together: the field named in a multiplier entry is read again by a
// scaling hook or attack row and by the label that shows it. Adding a hit means touching the
// multipliers, the attacks and a panel.
CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("yoimiya");
    u.multipliers = hitAndPlungeMultipliers(5);
    // Appended to the generic hit and plunge entries, which the Teika hooks also need. The Teika
    // bonus goes by the Skill level, separately from the hit percentages it multiplies.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::aimdmgpercent, u"AimShootDMG", NormalAttack},
        {&S::yoimiyacaimdmgpercent, u"ChargedAimShootDMG", NormalAttack},
        {&S::kindlingdmgpercent, u"KindlingArrowDMG", NormalAttack},
        {&S::teikafiredancebonuspercent, u"Teika Fire Dance Bonus", Skill},
        {&S::ryukinsaxifragedmgpercent, u"Ryukin Saxifrage DMG", Burst},
        {&S::aurousblazedmgpercent, u"Aurous Blaze DMG", Burst},
    });
    // The percentage pointer is null because a single field can't express a hit scaled by two
    // percentages; the hook supplies the scaling instead. The kind stays Normal although the bonus
    // comes from the skill, so these rows count as normal attacks and take the Echoes and YunJin
    // addends.
    const auto teika = [](DamageTriple S::*result, ScalingHook scaling) {
        return AttackRow{result, nullptr, Element::Pyro, AttackKind::Normal, {Echoes, YunJin},
                         CritRate::All, teikaEchoes, Stat::Atk, scaling};
    };
    // The aimed rows scale by one percentage and need no hook. They are Charged and take the
    // Hunter addend, while the burst rows take no addend and use a different crit rate.
    u.attacks = {
        {&S::yoimiyacaimdmg, &S::yoimiyacaimdmgpercent, Element::Pyro, AttackKind::Charged, {Hunter}},
        {&S::kindlingarrowdmg, &S::kindlingdmgpercent, Element::Pyro, AttackKind::Charged, {Hunter}},
        teika(&S::teikafiredancehit1dmg, teikaScaling<&S::hit1dmgpercent>),
        teika(&S::teikafiredancehit2dmg, teikaScaling<&S::hit2dmgpercent>),
        teika(&S::teikafiredancehit3dmg, teikaScaling<&S::hit3dmgpercent>),
        teika(&S::teikafiredancehit4dmg, teikaScaling<&S::hit4dmgpercent>),
        teika(&S::teikafiredancehit5dmg, teikaScaling<&S::hit5dmgpercent>),
        {&S::ryukinsaxifragedmg, &S::ryukinsaxifragedmgpercent, Element::Pyro, AttackKind::Burst, {},
         CritRate::AllPlusBurst},
        {&S::aurousblazedmg, &S::aurousblazedmgpercent, Element::Pyro, AttackKind::Burst, {},
         CritRate::AllPlusBurst},
    };
    u.after = loopTotal;

    ControlDescriptor tricks =
        intSlider(QStringLiteral("tricksofthetroublemakerstack"), {0, 10, 10},
                  keyLabel(QStringLiteral("Tricks of the Trouble-Maker:2% pryo per stack")));
    tricks.selectedColor = swatchColor(Swatch::Red);
    tricks.backgroundColor = swatchColor(Swatch::Red, 200);
    tricks.width = 150;
    // The list stores a copy of the descriptor, so colours and width have to be set before this
    // line; later changes to the local would be lost.
    u.talentControls = {tricks};
    u.constellationControls = {
        flagChip(QStringLiteral("aprocessionofbonfiresOn"),
                 keyLabel(QStringLiteral("A Procession of Bonfires: Pyro DMG +25%"))),
    };

    const Shades pyroLight = lightShades(Swatch::Red);
    const Shades pyro = darkShades(Swatch::Red);
    const Shades physical = darkShades(Swatch::Grey);
    const QString red900 = swatchColor(Swatch::Red, 900);
    // Closes the bracket of a multiplier label for the hits with two arrows. It is text only and
    // leaves the damage figures alone.
    const QString twice = QString::fromUtf16(u"% × 2)");

    // The × 3 of the Kindling Arrow is likewise only in the label: its attack row applies the
    // percentage once, so the row shows one arrow.
    u.normalPanel = {
        tile(damageRow(multiplierLabel(QStringLiteral("Charged Aim Shoot Damage"), &S::yoimiyacaimdmgpercent),
                       pyroLight, &S::yoimiyacaimdmg),
             {
                 damageRow(multiplierLabel(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, twice), physical,
                           &S::hit1dmg),
                 damageRow(multiplierLabel(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent), physical, &S::hit2dmg),
                 damageRow(multiplierLabel(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent), physical, &S::hit3dmg),
                 damageRow(multiplierLabel(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, twice), physical,
                           &S::hit4dmg),
                 damageRow(multiplierLabel(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent), physical, &S::hit5dmg),
                 damageRow(multiplierLabel(QStringLiteral("Aim Shoot Damage"), &S::aimdmgpercent), physical,
                           &S::aimdmg),
                 damageRow(multiplierLabel(QStringLiteral("Plunge Damage"), &S::plungedmgpercent), physical,
                           &S::plungedmg),
                 damageRow(multiplierLabel(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent), physical,
                           &S::lplungedmg),
                 damageRow(multiplierLabel(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent), physical,
                           &S::hplungedmg),
             }),
        gap(),
        damageRow(multiplierLabel(QStringLiteral("Kindling Arrow"), &S::kindlingdmgpercent,
                                  QString::fromUtf16(u"% × 3)")),
                  pyroLight, &S::kindlingarrowdmg),
    };

    // Skill hits: 1 and 4 shoot two arrows and say so.
    const auto skillHit = [&](const QString &key, double S::*hit, DamageTriple S::*values, bool doubled) {
        // The bracket opened here is closed in either branch. With 50 and 150 a doubled hit reads
        // like "(50% × 150% × 2)", a single one like "(50%)×150%". The figure beside it is one
        // arrow's damage in both cases.
        Label label{labelKey(key), lit(u":("), figureOf(hit)};
        if (doubled)
            label << lit(u"% × ") << figureOf(&S::teikafiredancebonuspercent) << lit(u"% × 2)");
        else
            label << lit(u"%)×") << figureOf(&S::teikafiredancebonuspercent) << lit(u"%");
        // This 1.5 has to agree with the one in vaporizedLoop and the one in the loop's label
        // below, or single hits and loop would show different reactions.
        return tile(damageRow(label, pyro, values),
                    {reactionRow(Reaction::Vaporize, 1.5, pyro).withLabelColour(red900)});
    };
    // The headline reads the total stored by loopTotal, while the vaporized loop has no field of
    // its own: the row receives the function and gets its figures from the state.
    u.skillPanel = {
        tile(damageRow({labelKey(QStringLiteral("Teika Fire Dance")), lit(u"/"), labelKey(QStringLiteral("per loop")),
                        lit(u":("), figureOf(&S::teikafiredancebonuspercent), lit(u"%)"),
                        labelKey(QStringLiteral("Normal Attack Damage"))},
                       pyro, &S::teikafiredanceallhitdmg),
             {
                 damageRow({labelKey(QStringLiteral("Vaporize")), lit(u"(147Type):("),
                            labelFigure([](const S &s) { return formatOneDecimal(s.vaporizeDMGpercent * 1.5); }),
                            lit(u"%)")},
                           pyro, vaporizedLoop)
                     .withLabelColour(red900),
                 skillHit(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::teikafiredancehit1dmg, true),
                 skillHit(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::teikafiredancehit2dmg, false),
                 skillHit(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::teikafiredancehit3dmg, false),
                 skillHit(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, &S::teikafiredancehit4dmg, true),
                 skillHit(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent, &S::teikafiredancehit5dmg, false),
             }),
    };

    // The lambda holds pyroLight by reference, so it may be used only inside make(). Both bursts
    // are Pyro hits and get the same two reactions, at 1.5 for Vaporize and 2.0 for Melt.
    const auto burstTile = [&](const QString &key, double S::*percent, DamageTriple S::*values) {
        return tile(damageRow(multiplierLabel(key, percent), pyroLight, values),
                    {reactionRow(Reaction::Vaporize, 1.5, pyroLight), reactionRow(Reaction::Melt, 2.0, pyroLight)});
    };
    u.burstPanel = {
        burstTile(QStringLiteral("Ryukin Saxifrage"), &S::ryukinsaxifragedmgpercent, &S::ryukinsaxifragedmg),
        burstTile(QStringLiteral("Aurous Blaze"), &S::aurousblazedmgpercent, &S::aurousblazedmg),
    };
    return u;
}

} // namespace

const CharacterUnit &yoimiyaUnit()
{
    // Built on the first call and shared by later ones; the language guarantees a single
    // initialisation even with several threads. The returned reference stays valid until program
    // exit.
    static const CharacterUnit unit = make();
    return unit;
}
