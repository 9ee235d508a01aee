// Tartaglia: a Hydro bow user with a ranged and a melee stance. Riptide Flash
// and Burst follow his ranged normal attacks; the melee stance's hits and
// charged attack come from his skill, its total is one pass of six hits.
#include "main_screen/characters/characterunit.h"

#include "core/format/format.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

// Adds each melee hit once. It reads finished damage, so the six hit rows have to be computed
// before it runs. The stance change, charged attack and Riptide Slash are left out because they
// are not part of the normal attack string. The total is assigned, not accumulated, so a repeated
// run gives the same figure.
void meleeLoop(S &s)
{
    s.ragingtidenatkalldmg = s.ragingtidehit1dmg + s.ragingtidehit2dmg + s.ragingtidehit3dmg + s.ragingtidehit4dmg +
                             s.ragingtidehit5dmg + s.ragingtidehit6dmg;
}

// For the fixed punctuation in labels. QString::fromUtf16 gets no length here, so the text has to
// be zero-terminated, as string literals are.
LabelPart lit(const char16_t *text)
{
    return labelLiteral(QString::fromUtf16(text));
}

// Describes him through field pointers and functions, not values, so one unit can serve every
// later recalculation.
CharacterUnit make()
{
    CharacterUnit u;
    // characterUnit compares this key with the state's current character, so a different spelling
    // would leave him without any computation.
    u.key = QStringLiteral("tartaglia");
    // The six hits here are those of the ranged stance; the melee stance has its own six fields
    // below.
    u.multipliers = hitAndPlungeMultipliers(6);
    // The last value decides which talent level scales an entry. The four Riptide effects are
    // spread over all three talents: Flash and Burst follow the normal attack level, Slash the
    // skill level and Blast the burst level. All of the melee stance's hits follow the skill.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::aimdmgpercent, u"AimShootDMG", NormalAttack},
        {&S::tartagliacaimdmgpercent, u"ChargedAimShootDMG", NormalAttack},
        {&S::riptideflashdmgpercent, u"Riptide Flash DMG", NormalAttack},
        {&S::riptideburstdmgpercent, u"Riptide Burst DMG", NormalAttack},
        {&S::ragingtidestancechangedmgpercent, u"Raging Tide Stance Change DMG", Skill},
        {&S::ragingtidehit1dmgpercent, u"Raging Tide 1hitDMG", Skill},
        {&S::ragingtidehit2dmgpercent, u"Raging Tide 2hitDMG", Skill},
        {&S::ragingtidehit3dmgpercent, u"Raging Tide 3hitDMG", Skill},
        {&S::ragingtidehit4dmgpercent, u"Raging Tide 4hitDMG", Skill},
        {&S::ragingtidehit5dmgpercent, u"Raging Tide 5hitDMG", Skill},
        {&S::ragingtidehit6dmgpercent, u"Raging Tide 6hitDMG", Skill},
        {&S::ragingtidechargedatkdmgpercent, u"Raging Tide ChargedAttackDMG", Skill},
        {&S::riptideslashdmgpercent, u"Riptide Slash DMG", Skill},
        {&S::havocobliterationmeleedmgpercent, u"Havoc:Obliteration Melee DMG", Burst},
        {&S::havocobliterationrangeddmgpercent, u"Havoc:Obliteration Ranged DMG", Burst},
        {&S::riptideblastdmgpercent, u"Riptide Blast DMG", Burst},
    });
    // Every attack of his is Hydro and reads allCR alone, burst included.
    const auto hydro = [](DamageTriple S::*result, double S::*percent, AttackKind kind,
                          std::array<Addend, 4> addends = {}) {
        // The values after the addends are left to their defaults, so no scaling function is given
        // and the multiplier field alone describes the hit. Without an addends argument the four
        // slots are value-initialised; a shorter list such as {Hunter} fills the first slot and
        // leaves the rest in that same state.
        return AttackRow{result, percent, Element::Hydro, kind, addends};
    };
    // The attack kind is independent of the talent that supplies the multiplier. The melee hits
    // are levelled by the skill but count as Normal, so they take Echoes and YunJin like Riptide
    // Flash and Riptide Burst, and the melee charged attack counts as Charged and takes Hunter.
    // Riptide Slash and the stance change remain Skill damage with no addends. Moving a row to
    // another kind therefore means checking its addends as well.
    u.attacks = {
        hydro(&S::riptideflashdmg, &S::riptideflashdmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hydro(&S::riptideburstdmg, &S::riptideburstdmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hydro(&S::tartagliacaimdmg, &S::tartagliacaimdmgpercent, AttackKind::Charged, {Hunter}),
        hydro(&S::ragingtidestancechangedmg, &S::ragingtidestancechangedmgpercent, AttackKind::Skill),
        hydro(&S::riptideslashdmg, &S::riptideslashdmgpercent, AttackKind::Skill),
        hydro(&S::ragingtidehit1dmg, &S::ragingtidehit1dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hydro(&S::ragingtidehit2dmg, &S::ragingtidehit2dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hydro(&S::ragingtidehit3dmg, &S::ragingtidehit3dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hydro(&S::ragingtidehit4dmg, &S::ragingtidehit4dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hydro(&S::ragingtidehit5dmg, &S::ragingtidehit5dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hydro(&S::ragingtidehit6dmg, &S::ragingtidehit6dmgpercent, AttackKind::Normal, {Echoes, YunJin}),
        hydro(&S::ragingtidechargedatkdmg, &S::ragingtidechargedatkdmgpercent, AttackKind::Charged, {Hunter}),
        hydro(&S::havocobliterationmeleedmg, &S::havocobliterationmeleedmgpercent, AttackKind::Burst),
        hydro(&S::havocobliterationrangeddmg, &S::havocobliterationrangeddmgpercent, AttackKind::Burst),
        hydro(&S::riptideblastdmg, &S::riptideblastdmgpercent, AttackKind::Burst),
    };
    // The melee total can't be an attack row of its own, because it has no multiplier and is the
    // sum of six finished results.
    u.after = meleeLoop;

    // Hydro rows are light blue and physical rows grey, and the normal panel mixes them.
    const Shades hydroShades = lightShades(Swatch::Blue);
    const Shades physical = darkShades(Swatch::Grey);
    // The colours are a parameter because neighbouring rows can differ in element. The multiplier
    // and the result have to belong to the same hit, which the types don't check.
    const auto row = [](const QString &key, double S::*percent, Shades shades, DamageTriple S::*values,
                        const QString &closing = QStringLiteral("%)")) {
        // The closing text is label only: "% × 3)" on Riptide Flash tells the reader about three
        // strikes, while the result field is passed on as it is.
        return damageRow(multiplierLabel(key, percent, closing), shades, values);
    };
    // Caption for the totals of both stances. It says 100% because a sum over several hits has no
    // single multiplier to print.
    const auto perLoop = [](const QString &key) {
        return Label{labelKey(key), lit(u"/"), labelKey(QStringLiteral("per loop")), lit(u":(100%)")};
    };

    // Up to the high plunge the rows are physical, the uncharged aimed shot included. The charged
    // shot, Riptide Flash and Riptide Burst are Hydro, in line with their rows in u.attacks.
    u.normalPanel = {
        tile(damageRow(perLoop(QStringLiteral("Normal Attack Damage")), physical, &S::natkalldmg),
             {
                 row(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, physical, &S::hit1dmg),
                 row(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, physical, &S::hit2dmg),
                 row(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, physical, &S::hit3dmg),
                 row(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, physical, &S::hit4dmg),
                 row(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent, physical, &S::hit5dmg),
                 row(QStringLiteral("6-Hit Damage"), &S::hit6dmgpercent, physical, &S::hit6dmg),
                 row(QStringLiteral("Aim Shoot Damage"), &S::aimdmgpercent, physical, &S::aimdmg),
                 row(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, physical, &S::plungedmg),
                 row(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, physical, &S::lplungedmg),
                 row(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, physical, &S::hplungedmg),
                 row(QStringLiteral("Charged Aim Shoot Damage"), &S::tartagliacaimdmgpercent, hydroShades,
                     &S::tartagliacaimdmg),
                 row(QStringLiteral("Riptide Flash Damage"), &S::riptideflashdmgpercent, hydroShades,
                     &S::riptideflashdmg, QString::fromUtf16(u"% × 3)")),
                 row(QStringLiteral("Riptide Burst Damage"), &S::riptideburstdmgpercent, hydroShades,
                     &S::riptideburstdmg),
             }),
    };
    // The top row shows the sum made by meleeLoop. The stance change, charged attack and Riptide
    // Slash are listed beneath it but are not in that sum. The charged attack writes its label out
    // by hand with one decimal, so a multiplier of 123.44 reads 123.4%.
    u.skillPanel = {
        tile(damageRow(perLoop(QStringLiteral("Raging Tide Normal Attack Damage")), hydroShades,
                       &S::ragingtidenatkalldmg),
             {
                 row(QStringLiteral("Raging Tide Stance Change Damage"), &S::ragingtidestancechangedmgpercent,
                     hydroShades, &S::ragingtidestancechangedmg),
                 row(QStringLiteral("1-Hit Damage"), &S::ragingtidehit1dmgpercent, hydroShades, &S::ragingtidehit1dmg),
                 row(QStringLiteral("2-Hit Damage"), &S::ragingtidehit2dmgpercent, hydroShades, &S::ragingtidehit2dmg),
                 row(QStringLiteral("3-Hit Damage"), &S::ragingtidehit3dmgpercent, hydroShades, &S::ragingtidehit3dmg),
                 row(QStringLiteral("4-Hit Damage"), &S::ragingtidehit4dmgpercent, hydroShades, &S::ragingtidehit4dmg),
                 row(QStringLiteral("5-Hit Damage"), &S::ragingtidehit5dmgpercent, hydroShades, &S::ragingtidehit5dmg),
                 row(QStringLiteral("6-Hit Damage"), &S::ragingtidehit6dmgpercent, hydroShades, &S::ragingtidehit6dmg),
                 damageRow({labelKey(QStringLiteral("Charged Attack Damage")), lit(u":("),
                            labelFigure([](const S &s) { return formatOneDecimal(s.ragingtidechargedatkdmgpercent); }),
                            lit(u"%)")},
                           hydroShades, &S::ragingtidechargedatkdmg),
                 row(QStringLiteral("Riptide Slash Damage"), &S::riptideslashdmgpercent, hydroShades,
                     &S::riptideslashdmg),
             }),
    };
    // Captures row and the shades by reference, which works because it is called only while make
    // is running and the finished tile is returned by value.
    const auto burstTile = [&](const QString &key, double S::*percent, DamageTriple S::*values) {
        // The plain hit is the top row and a single Vaporize row, created with the factor 2.0,
        // sits inside the tile. Its label gets the base blue instead of the lighter hydro shades.
        return tile(row(key, percent, hydroShades, values),
                    {reactionRow(Reaction::Vaporize, 2.0, hydroShades).withLabelColour(swatchColor(Swatch::Blue))});
    };
    // All three burst results get a Vaporize row this way; the rows of the normal and skill panels
    // are given none.
    u.burstPanel = {
        burstTile(QStringLiteral("Havoc:Obliteration Melee Damage"), &S::havocobliterationmeleedmgpercent,
                  &S::havocobliterationmeleedmg),
        burstTile(QStringLiteral("Havoc:Obliteration Ranged Damage"), &S::havocobliterationrangeddmgpercent,
                  &S::havocobliterationrangeddmg),
        burstTile(QStringLiteral("Riptide Blast Damage"), &S::riptideblastdmgpercent, &S::riptideblastdmg),
    };
    return u;
}

} // namespace

// The name has to be the registry's key plus Unit, since a macro there generates the declaration
// and the call.
const CharacterUnit &tartagliaUnit()
{
    // The local static is initialised once, on first use, even when several threads call at the
    // same time, and its address never changes afterwards.
    static const CharacterUnit unit = make();
    return unit;
}
