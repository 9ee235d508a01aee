// Tighnari: a Dendro bow user. His four charged arrows take Hunter's Path and
// the crit rate of his first constellation; the Clusterbloom arrows fly long
// enough to earn more Amos' Bow stacks, so they take the bloom charged bonus.
// Spread adds its flat damage to every attack of his.
#include "main_screen/characters/characterunit.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

// Constellation 1 raises only the expectation's crit rate.
void chargedCrit(const S &s, CritMode, HitParts &p)
{
    // Added to the crit rate already in the parts, in percentage points: 55 becomes 70. With the
    // constellation off the rate is left alone.
    if (s.tighnaric1On)
        p.critRate += 15;
}

// A row has a single adjust hook, so this one calls chargedCrit itself to keep the constellation's
// crit rate for the Clusterbloom arrows. The charged bonus is then replaced, not added to, so the
// ordinary one does not count as well.
void bloomArrow(const S &s, CritMode mode, HitParts &p)
{
    chargedCrit(s, mode, p);
    p.kindBonus = s.bloomBonusChargedATKDMGpercent;
}

// The sixth constellation's arrow deals a fixed 150% of ATK whatever the talent level, so there is
// no multiplier field for it. With 2000 ATK the base is 3000.
double extraClusterbloomScaling(const S &s)
{
    return s.allatk * 1.5;
}

// Controls only whether the extra arrow's row is visible. Its attack row is in the list
// unconditionally, so the result is described even while the constellation is off.
bool extraArrowShown(const S &s)
{
    return s.tighnaric6On;
}

// Collects the multipliers, attacks, controls and panels; values are read from the state later,
// through the field pointers stored here.
CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("tighnari");
    // Four is the number of normal hits that normalPanel lists.
    u.multipliers = hitAndPlungeMultipliers(4);
    // The aimed shots and both kinds of arrow rise with the normal attack level, the mine with the
    // skill and the two shafts with the burst.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::aimdmgpercent, u"AimShootDMG", NormalAttack},
        {&S::tighnaricaimdmgpercent, u"ChargedAimShootDMG", NormalAttack},
        {&S::wreatharrowdmgpercent, u"Wreath Arrow DMG", NormalAttack},
        {&S::clusterbloomarrowdmgpercent, u"Clusterbloom Arrow DMG", NormalAttack},
        {&S::vijnanaphalaminedmgpercent, u"Vijnana-Phala Mine DMG", Skill},
        {&S::tanglevineshaftdmgpercent, u"Tanglevine Shaft DMG", Burst},
        {&S::secondarytanglevineshaftdmgpercent, u"Secondary Tanglevine Shaft DMG", Burst},
    });
    // Recipe for the four arrows. Each call gives either a multiplier field or a scaling function:
    // three pass the field and leave scaling null, and the extra arrow does the reverse.
    const auto charged = [](DamageTriple S::*result, double S::*percent, AdjustHook adjust,
                            ScalingHook scaling = nullptr) {
        // The adjust hook comes last in the row although it precedes scaling among the lambda's
        // parameters, so mind the order when editing either list.
        return AttackRow{result, percent, Element::Dendro, AttackKind::Charged, {Spread, Hunter}, CritRate::All,
                         echoesUsual, Stat::Atk, scaling, adjust};
    };
    // The fully charged shot and the Wreath Arrow use chargedCrit, and both Clusterbloom rows use
    // bloomArrow. The mine and the shafts have no adjust hook and no Hunter, so the first
    // constellation's crit rate doesn't reach them; the shafts use the burst crit rate instead.
    u.attacks = {
        charged(&S::tighnaricaimdmg, &S::tighnaricaimdmgpercent, chargedCrit),
        charged(&S::wreatharrowdmg, &S::wreatharrowdmgpercent, chargedCrit),
        charged(&S::clusterbloomarrowdmg, &S::clusterbloomarrowdmgpercent, bloomArrow),
        charged(&S::addtionalclusterbloomarrowdmg, nullptr, bloomArrow, extraClusterbloomScaling),
        {&S::vijnanaphalaminedmg, &S::vijnanaphalaminedmgpercent, Element::Dendro, AttackKind::Skill, {Spread}},
        {&S::tanglevineshaftdmg, &S::tanglevineshaftdmgpercent, Element::Dendro, AttackKind::Burst, {Spread},
         CritRate::AllPlusBurst},
        {&S::secondarytanglevineshaftdmg, &S::secondarytanglevineshaftdmgpercent, Element::Dendro, AttackKind::Burst,
         {Spread}, CritRate::AllPlusBurst},
    };

    // The control arrives by value, so the caller's copy is untouched and the changed one must be
    // taken from the return value.
    const auto coloured = [](ControlDescriptor c, const QString &colour) {
        c.selectedColor = colour;
        c.line = LineBreak::Own;
        return c;
    };
    // Talent chips use this green, constellation chips the light green below.
    const QString green = swatchColor(Swatch::Green, 300);
    const QString lightGreen = swatchColor(Swatch::LightGreen, 700);
    // The field string must match a flag in the state, since the chip is tied to it by name and
    // the compiler can't check the spelling.
    const auto constellation = [&](const QString &field, const QString &key) {
        return coloured(flagChip(field, keyLabel(key)), lightGreen);
    };
    // Always on; a tap only rebuilds.
    ControlDescriptor scholarlyBlade =
        coloured(displayChip(keyLabel(QStringLiteral("Scholarly Blade: Charged Attack and Elemental Burst DMG Bonus "
                                                     "increase based on 0.06% EM")),
                             SelectionRule::always()),
                 green);
    // The id is set by hand, so it does not depend on the long label text.
    scholarlyBlade.id = QStringLiteral("displaychip:scholarlyblade");
    u.talentControls = {
        coloured(flagChip(QStringLiteral("keensightOn"), keyLabel(QStringLiteral("Keen Sight:EM +50"))), green),
        scholarlyBlade,
    };
    // Two of these flags are read in this file: tighnaric1On by chargedCrit and tighnaric6On by
    // extraArrowShown. The second and fourth constellations change nothing in the hooks above.
    u.constellationControls = {
        constellation(QStringLiteral("tighnaric1On"),
                      QStringLiteral("Constellation1: Tighnari's Charged Attack Crit Rate + 15%")),
        constellation(QStringLiteral("tighnaric2On"),
                      QStringLiteral("Constellation2: When there are Enemies in Vijnana-Khanda Field +20% Dendro DMG "
                                     "Bonus for 6s")),
        constellation(QStringLiteral("tighnaric4p1On"),
                      QStringLiteral("Constellation4-1: When Fashioner's Tanglevine Shaft unleashed, all members EM + "
                                     "60 for 8s")),
        constellation(QStringLiteral("tighnaric4p2On"),
                      QStringLiteral("Constellation4-2: When Tanglevine Shaft triggers Burning,Bloom,Aggravate or "
                                     "spread reaction, EM + 60 and refresh buff duration")),
        constellation(QStringLiteral("tighnaric6On"),
                      QStringLiteral("Constellation6: Wreath Arrow charing time - 0.9s & produce additional "
                                     "Clusterbloom Arrow with 150% ATK DMG")),
    };

    const Shades dendro = darkShades(Swatch::LightGreen);
    const Shades physical = darkShades(Swatch::Grey);
    // The closing text is where a hit count such as "% * 4)" goes. It changes the caption and not
    // the damage passed to the row.
    const auto row = [](const QString &key, double S::*percent, Shades shades, DamageTriple S::*values,
                        const QString &closing = QStringLiteral("%)")) {
        return damageRow(multiplierLabel(key, percent, closing), shades, values);
    };
    // The fully charged shot is the top row, and the physical attacks are inside its tile. The
    // extra Clusterbloom row writes 150% as fixed text because no multiplier field exists; that
    // figure has to agree with the 1.5 in extraClusterbloomScaling. extraArrowShown hides this row
    // until the sixth constellation is on.
    u.normalPanel = {
        tile(row(QStringLiteral("Charged Aim Shoot Damage"), &S::tighnaricaimdmgpercent, dendro, &S::tighnaricaimdmg),
             {
                 row(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent, physical, &S::hit1dmg,
                     QString::fromUtf16(u"% × 2)")),
                 row(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent, physical, &S::hit2dmg),
                 row(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent, physical, &S::hit3dmg,
                     QStringLiteral("% * 2)")),
                 row(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent, physical, &S::hit4dmg),
                 row(QStringLiteral("Aim Shoot Damage"), &S::aimdmgpercent, physical, &S::aimdmg),
                 row(QStringLiteral("Plunge Damage"), &S::plungedmgpercent, physical, &S::plungedmg),
                 row(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent, physical, &S::lplungedmg),
                 row(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent, physical, &S::hplungedmg),
             }),
        row(QStringLiteral("Wreath Arrow DMG"), &S::wreatharrowdmgpercent, dendro, &S::wreatharrowdmg),
        row(QStringLiteral("Clusterbloom Arrow DMG"), &S::clusterbloomarrowdmgpercent, dendro,
            &S::clusterbloomarrowdmg, QStringLiteral("% * 4)")),
        damageRow({labelKey(QStringLiteral("Clusterbloom Arrow DMG")), labelLiteral(QStringLiteral(":(150%)"))},
                  dendro, &S::addtionalclusterbloomarrowdmg)
            .shownOnlyWhen(extraArrowShown),
    };
    u.skillPanel = {
        row(QStringLiteral("Vijnana-Phala Mine DMG"), &S::vijnanaphalaminedmgpercent, dendro, &S::vijnanaphalaminedmg),
    };
    // Both captions mention six shafts, but the row is given only the result field and no count.
    u.burstPanel = {
        row(QStringLiteral("Tanglevine Shaft DMG"), &S::tanglevineshaftdmgpercent, dendro, &S::tanglevineshaftdmg,
            QStringLiteral("% * 6)")),
        row(QStringLiteral("Secondary Tanglevine Shaft DMG"), &S::secondarytanglevineshaftdmgpercent, dendro,
            &S::secondarytanglevineshaftdmg, QStringLiteral("% * 6)")),
    };
    return u;
}

} // namespace

// The registry reaches him through this function alone; everything else here is private to the
// file.
const CharacterUnit &tighnariUnit()
{
    // Kept for the whole run, because characterUnits stores its address and not a copy.
    static const CharacterUnit unit = make();
    return unit;
}
