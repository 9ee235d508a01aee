// Sangonomiya Kokomi: a Hydro catalyst user. Her burst state adds a share of
// Max HP (growing with her healing bonus) to her normal and charged attacks
// and her jellyfish; her normal hits, charged attack and plunges are Hydro and
// replace the generic Physical ones. Her built-in -100 crit rate can make the
// crit rate negative, so her expectations hold it between 0 and 100.
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

// Takes a percentage and returns an amount of HP: 16 with 40000 Max HP gives 6400. Outside her
// burst state it returns zero, so callers can add it without checking the flag themselves.
double burstShare(const S &s, double percent)
{
    return s.nereidsascensionOn ? percent / 100 * s.allHP : 0.0;
}

// Moonglow, then her burst's share, ahead of the Echoes and Yun Jin addends.
template <double S::*hit>
double normalHitScaling(const S &s)
{
    // The healing bonus raises the percentage, not the final amount: a burst share of 10 with a
    // healing bonus of 40 becomes 10 + 0.15 * 40 = 16% of Max HP. All three parts form the base,
    // and the hit's own percentage is a template argument so that one function body serves the
    // three hits.
    return s.allatk * (s.*hit) / 100 + moonglowAddend(s) +
           burstShare(s, s.nereidsascensionnatkbonusdmgpercent + 0.15 * s.bonushealing);
}

// Built like the normal hits, with the same 0.15 of her healing bonus, but it reads the charged
// share and has no Moonglow term.
double chargedScaling(const S &s)
{
    return s.allatk * s.chargedattackdmgpercent / 100 +
           burstShare(s, s.nereidsascensioncatkbonusdmgpercent + 0.15 * s.bonushealing);
}

// The jellyfish gets its burst share without the healing bonus part, unlike the normal and charged
// attacks.
double kurageScaling(const S &s)
{
    return s.allatk * s.kuragedmgpercent / 100 + burstShare(s, s.nereidsascensionkuragebonusdmgpercent);
}

// The fish depends on Max HP alone: 40000 HP gives 12000. It does not check the first
// constellation; that switch just decides whether the row is shown.
double fishScaling(const S &s)
{
    return s.allHP * 0.3;
}

// Both healing bonuses are summed before they are applied, so 40 and 20 make a factor of 1.6 and
// not 1.4 * 1.2 = 1.68.
void healing(S &s)
{
    const double factor = 1 + s.bonushealing / 100 + s.incomingbonushealing / 100;
    // The second constellation adds 4.5 points to the percentage, and the flat part joins before
    // the factor. With 40000 HP, 5% and 500 flat, it heals (3800 + 500) * 1.6 = 6880 with the
    // constellation on and a factor of 1.6.
    s.kurageregeneration =
        (s.allHP * (s.kurageregenerationpercent + (s.kokomic2On ? 4.5 : 0.0)) / 100 + s.kurageregenerationplus) *
        factor;
    // The same steps for the healing per hit, with a smaller constellation share of 0.6 points.
    // The switch is taken at its word; no one's remaining HP is checked.
    s.nereidsascensionregeneration = (s.allHP * (s.nereidsascensionregenerationpercent + (s.kokomic2On ? 0.6 : 0.0)) /
                                          100 +
                                      s.nereidsascensionregenerationplus) *
                                     factor;
}

// Scales the healing to a bar length using the scale held in the state: 5000 healing at a scale of
// 0.1 gives 50. It reads a stored result, so healing must have run first.
double kurageBar(const S &s)
{
    return s.kurageregeneration * s.damagebarscale / 10;
}

double nereidsBar(const S &s)
{
    return s.nereidsascensionregeneration * s.damagebarscale / 10;
}

// Governs the visibility of the fish's row. The attack entry itself has no condition, so its value
// is there when the row appears.
bool fishShown(const S &s)
{
    return s.kokomic1On;
}

LabelPart lit(const char16_t *text)
{
    return labelLiteral(QString::fromUtf16(text));
}

// The function keeps its own copy of the member pointer, so the label stays usable after this call
// ends and reads the field afresh whenever it is asked.
LabelPart oneDecimal(double S::*field)
{
    return labelFigure([field](const S &s) { return formatOneDecimal(s.*field); });
}

CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("kokomi");
    u.multipliers = hitAndPlungeMultipliers(3);
    // Each of the two heals needs a pair of entries, a percentage of Max HP and a flat amount, and
    // the healing function combines them.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::chargedattackdmgpercent, u"ChargedAttackDMG", NormalAttack},
        {&S::kuragedmgpercent, u"Kurage DMG", Skill},
        {&S::kurageregenerationpercent, u"Kurage Regeneration", Skill},
        {&S::kurageregenerationplus, u"Kurage Regeneration Plus", Skill},
        {&S::nereidsascensiondmgpercent, u"Nereids Ascension DMG", Burst},
        {&S::nereidsascensionnatkbonusdmgpercent, u"Nereids Ascension Normal Attack DMG Bonus", Burst},
        {&S::nereidsascensioncatkbonusdmgpercent, u"Nereids Ascension Charged Attack DMG Bonus", Burst},
        {&S::nereidsascensionkuragebonusdmgpercent, u"Nereids Ascension Kurage DMG Bonus", Burst},
        {&S::nereidsascensionregenerationpercent, u"Nereids Ascension Regeneration", Burst},
        {&S::nereidsascensionregenerationplus, u"Nereids Ascension Regeneration Plus", Burst},
    });
    // Every attack of hers reads allCR alone, her burst included.
    const auto hydro = [](DamageTriple S::*result, double S::*percent, AttackKind kind, ScalingHook scaling,
                          std::array<Addend, 4> addends = {}) {
        // An attack gives either a percentage or a scaling function and passes nullptr for the
        // other. No element hook is set, because her hits are Hydro whether or not the burst is
        // on.
        return AttackRow{result, percent, Element::Hydro, kind, addends, CritRate::All, echoesUsual,
                         Stat::Atk, scaling};
    };
    // The plunges keep a plain percentage, as neither Moonglow nor the burst share applies to
    // them. The fish is of kind Other, so it is not entered as a normal attack. The burst hit is
    // written out in full because it scales with HP, while the helper fixes the stat to ATK.
    u.attacks = {
        hydro(&S::hit1dmg, nullptr, AttackKind::Normal, normalHitScaling<&S::hit1dmgpercent>, {Echoes, YunJin}),
        hydro(&S::hit2dmg, nullptr, AttackKind::Normal, normalHitScaling<&S::hit2dmgpercent>, {Echoes, YunJin}),
        hydro(&S::hit3dmg, nullptr, AttackKind::Normal, normalHitScaling<&S::hit3dmgpercent>, {Echoes, YunJin}),
        hydro(&S::kokomiconstellation1dmg, nullptr, AttackKind::Other, fishScaling),
        hydro(&S::chargedatkdmg, nullptr, AttackKind::Charged, chargedScaling),
        hydro(&S::plungedmg, &S::plungedmgpercent, AttackKind::Plunge, nullptr),
        hydro(&S::lplungedmg, &S::lplungedmgpercent, AttackKind::Plunge, nullptr),
        hydro(&S::hplungedmg, &S::hplungedmgpercent, AttackKind::Plunge, nullptr),
        hydro(&S::kuragedmg, nullptr, AttackKind::Skill, kurageScaling),
        AttackRow{&S::nereidsascensiondmg, &S::nereidsascensiondmgpercent, Element::Hydro, AttackKind::Burst, {},
                  CritRate::All, echoesUsual, Stat::HP},
    };
    // Fills the two healing amounts, which no attack entry produces. The panel labels and their
    // bars both depend on it.
    u.after = healing;

    // Shared look for her chips: blue when selected and a line to itself, which suits the long
    // descriptions.
    const auto chip = [](const QString &field, const QString &key) {
        ControlDescriptor c = flagChip(field, keyLabel(key));
        c.selectedColor = swatchColor(Swatch::Blue, 300);
        c.line = LineBreak::Own;
        return c;
    };
    // Both talent chips show and switch her burst state.
    ControlDescriptor songOfPearls = chip(
        QStringLiteral("nereidsascensionOn"),
        QStringLiteral("Song of Pearls: during Nereid's Ascension Normal and Charged Attack DMG Bonus increase based "
                       "on 15% Healing Bonus"));
    // Two chips bound to one field would otherwise be hard to tell apart by id, so this one gets a
    // suffix. The field stays the same, and either chip switches the one burst state.
    songOfPearls.id += QStringLiteral(":songofpearls");
    u.talentControls = {chip(QStringLiteral("nereidsascensionOn"), QStringLiteral("Nereid's Ascension")), songOfPearls};
    u.constellationControls = {
        chip(QStringLiteral("kokomic1On"),
             QStringLiteral("Constellation1: During Nereid's Ascension final Normal Attack will unleash a swimming "
                            "fish as Hydro DMG with 30% of Max HP")),
        chip(QStringLiteral("kokomic2On"),
             QStringLiteral("Constellation2: Gains Healing Bonuses when Healing character with 50% or less HP")),
        chip(QStringLiteral("kokomic6On"),
             QStringLiteral("Constellation6: After heal character with 80% or less HP by Nereid's Ascension Normal "
                            "and Charged Attack, Hydro DMG Bonus + 40%")),
    };

    const Shades hydroShades = lightShades(Swatch::Blue);
    // Captures the shades by reference, which works because the helper is used just while this
    // function runs. The colour is fixed, as her attacks do not change element.
    const auto row = [&](const QString &key, double S::*percent, DamageTriple S::*values,
                         const QString &closing = QStringLiteral("%)")) {
        return damageRow(multiplierLabel(key, percent, closing), hydroShades, values);
    };
    // The first hit's remark is text, and its row shows the stored value as it is. The fish's
    // label is written by hand because its 30% is a constant in fishScaling and not a talent
    // percentage that could be looked up.
    u.normalPanel = {
        tile(row(QStringLiteral("Charged Attack Damage"), &S::chargedattackdmgpercent, &S::chargedatkdmg,
                 QStringLiteral("% )")),
             {
                 row(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, &S::hit1dmg, QString::fromUtf16(u"% × 2)")),
                 row(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, &S::hit2dmg),
                 row(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, &S::hit3dmg),
                 row(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, &S::plungedmg),
                 row(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, &S::lplungedmg),
                 row(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, &S::hplungedmg),
                 damageRow({labelKey(QStringLiteral("Swimming Fish Damage")), lit(u":(30%HP)")}, hydroShades,
                           &S::kokomiconstellation1dmg)
                     .shownOnlyWhen(fishShown),
             }),
    };
    const QString green = accentColor(Swatch::Green, 400);
    // Damage percentages here go through oneDecimal instead of multiplierLabel, so they match the
    // healing figure's format. The healing line's text and its bar come from the same stored
    // amount.
    u.skillPanel = {
        damageRow({labelKey(QStringLiteral("Bake Kurage Damage")), lit(u":("), oneDecimal(&S::kuragedmgpercent),
                   lit(u"%)")},
                  hydroShades, &S::kuragedmg),
        textLine({labelKey(QStringLiteral("Bake Kurage Regeneration")), lit(u":("),
                  oneDecimal(&S::kurageregeneration), lit(u")")},
                 kurageBar, 50, green),
    };
    // Healing per hit is shown from the stored result whether or not the burst is switched on,
    // since the healing function does not read that flag.
    u.burstPanel = {
        damageRow({labelKey(QStringLiteral("Nereid's Ascension")), lit(u":("),
                   oneDecimal(&S::nereidsascensiondmgpercent), lit(u"%)")},
                  hydroShades, &S::nereidsascensiondmg),
        textLine({labelKey(QStringLiteral("HP Regeneration Per Hit")), lit(u":("),
                  oneDecimal(&S::nereidsascensionregeneration), lit(u")")},
                 nereidsBar, 50, green),
    };
    return u;
}

} // namespace

const CharacterUnit &kokomiUnit()
{
    // Made once, on first use; the reference handed out remains valid for the rest of the run.
    static const CharacterUnit unit = make();
    return unit;
}
