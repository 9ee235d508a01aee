// Ganyu: a Cryo bow user whose charged shots, Frostflake arrow and bloom take
// Shenhe's quills and Hunter's Path; the bloom's flight time earns more Amos'
// Bow stacks, so it has a charged-attack bonus of its own.
#include "main_screen/characters/characterunit.h"

namespace {

using S = MyHomePageState;
using enum TalentLevel;
using enum Addend;

// Replaces the bonus for the attack's kind with the bloom's own figure instead of adding to it, so
// the ordinary charged bonus is not counted as well. The arrow and the charged shot do not take
// this hook and keep theirs.
void bloomChargedBonus(const S &s, CritMode, HitParts &p)
{
    p.kindBonus = s.bloomBonusChargedATKDMGpercent;
}

// Works out the values that are not hits of their own. It reads two finished damage results, so it
// must run after the attacks have been calculated; run earlier, the sum would be made of old
// numbers.
void sumsAndLotus(S &s)
{
    s.frostflakealldmg = s.frostflakebloomdmg + s.frostflakedmg;
    // The percentage applies to Max HP, not ATK: 20000 HP at 200% gives a lotus of 40000 HP.
    s.trailoftheqilinhp = s.allHP * s.trailoftheqilinhppercent / 100;
}

// Hands the skill panel the stored lotus HP, so it is as fresh as the last run of sumsAndLotus.
// The figure in that line's label reads the same field.
double lotusHp(const S &s)
{
    return s.trailoftheqilinhp;
}

CharacterUnit make()
{
    CharacterUnit u;
    u.key = QStringLiteral("ganyu");
    // Six normal hits, matching the rows from 1-Hit to 6-Hit in the normal panel. The insert below
    // adds to this list, so the order of the two statements matters.
    u.multipliers = hitAndPlungeMultipliers(6);
    // The Qilin's HP percentage sits among the multipliers so that it goes with the Skill talent,
    // but no attack entry uses it; sumsAndLotus reads it.
    u.multipliers.insert(u.multipliers.end(), {
        {&S::aimdmgpercent, u"AimShootDMG", NormalAttack},
        {&S::ganyucaimdmgpercent, u"ChargedAimShootDMG", NormalAttack},
        {&S::frostflakedmgpercent, u"Frostflake Arrow DMG", NormalAttack},
        {&S::frostflakebloomdmgpercent, u"Frostflake Arrow Bloom DMG", NormalAttack},
        {&S::trailoftheqilindmgpercent, u"Trail of the Qilin DMG", Skill},
        {&S::trailoftheqilinhppercent, u"Trail of the Qilin HP", Skill},
        {&S::celestialshowerdmgpercent, u"Celestial Shower DMG", Burst},
    });
    // Her three charged entries take both Quill and Hunter, while the skill and burst take Quill
    // alone. The bloom passes nullptr for the scaling function because its percentage is already
    // named, and spells out the fields before it just to reach bloomChargedBonus. The burst entry
    // alone asks for AllPlusBurst.
    u.attacks = {
        {&S::ganyucaimdmg, &S::ganyucaimdmgpercent, Element::Cryo, AttackKind::Charged, {Quill, Hunter}},
        {&S::frostflakedmg, &S::frostflakedmgpercent, Element::Cryo, AttackKind::Charged, {Quill, Hunter}},
        {&S::frostflakebloomdmg, &S::frostflakebloomdmgpercent, Element::Cryo, AttackKind::Charged,
         {Quill, Hunter}, CritRate::All, echoesUsual, Stat::Atk, nullptr, bloomChargedBonus},
        {&S::trailoftheqilindmg, &S::trailoftheqilindmgpercent, Element::Cryo, AttackKind::Skill, {Quill}},
        {&S::celestialshowerdmg, &S::celestialshowerdmgpercent, Element::Cryo, AttackKind::Burst, {Quill},
         CritRate::AllPlusBurst},
    };
    // Without this hook the Frostflake total and the lotus HP would not be refreshed, since no
    // attack entry writes to them.
    u.after = sumsAndLotus;

    // The 20% is fixed label text. None of the hooks above reads this flag, so editing the wording
    // changes no number.
    ControlDescriptor heart = flagChip(QStringLiteral("undividedheartOn"),
                                       keyLabel(QStringLiteral("Undivided Heart: CRIT Rate + 20%")));
    ControlDescriptor harmony =
        flagChip(QStringLiteral("harmonybetweenheavenandearthOn"),
                 keyLabel(QStringLiteral("Harmony between Heaven and Earth: Cryo DMG + 20%")));
    // Both chips get the same amber through pointers to the variables, before they are placed in
    // the control list. The chip for the first constellation is built in place and keeps its
    // default colours.
    for (ControlDescriptor *c : {&heart, &harmony}) {
        c->selectedColor = swatchColor(Swatch::Amber);
        c->backgroundColor = swatchColor(Swatch::Amber, 200);
    }
    u.talentControls = {heart, harmony};
    u.constellationControls = {
        flagChip(QStringLiteral("ganyuc1On"), keyLabel(QStringLiteral("Constellation1: Enemy Cryo Res -15%"))),
    };

    const Shades cryo = lightShades(Swatch::LightBlue);
    const Shades physical = darkShades(Swatch::Grey);
    // Makes a new row at each call, because several tiles need one of their own. Capturing by
    // reference is fine as the function is used just while the panels are being built. Her Cryo
    // hits take Melt at 1.5, where Hu Tao's Pyro rows use 2.0.
    const auto melt = [&] { return reactionRow(Reaction::Melt, 1.5, cryo); };
    // Light blue marks the Cryo charged shots and grey the Physical hits, the plain aimed shot
    // among them. The last tile's title has a bare key with no percentage, because it shows the
    // sum of two hits that have separate multipliers.
    u.normalPanel = {
        tile(damageRow(multiplierLabel(QStringLiteral("Charged Aim Shoot Damage"), &S::ganyucaimdmgpercent), cryo,
                       &S::ganyucaimdmg),
             {
                 damageRow(multiplierLabel(QStringLiteral("1-Hit Damage"), &S::hit1dmgpercent), physical, &S::hit1dmg),
                 damageRow(multiplierLabel(QStringLiteral("2-Hit Damage"), &S::hit2dmgpercent), physical, &S::hit2dmg),
                 damageRow(multiplierLabel(QStringLiteral("3-Hit Damage"), &S::hit3dmgpercent), physical, &S::hit3dmg),
                 damageRow(multiplierLabel(QStringLiteral("4-Hit Damage"), &S::hit4dmgpercent), physical, &S::hit4dmg),
                 damageRow(multiplierLabel(QStringLiteral("5-Hit Damage"), &S::hit5dmgpercent), physical, &S::hit5dmg),
                 damageRow(multiplierLabel(QStringLiteral("6-Hit Damage"), &S::hit6dmgpercent), physical, &S::hit6dmg),
                 damageRow(multiplierLabel(QStringLiteral("Aim Shoot Damage"), &S::aimdmgpercent), physical,
                           &S::aimdmg),
                 damageRow(multiplierLabel(QStringLiteral("Plunge Damage"), &S::plungedmgpercent), physical,
                           &S::plungedmg),
                 damageRow(multiplierLabel(QStringLiteral("Low Plunge Damage"), &S::lplungedmgpercent), physical,
                           &S::lplungedmg),
                 damageRow(multiplierLabel(QStringLiteral("High Plunge Damage"), &S::hplungedmgpercent), physical,
                           &S::hplungedmg),
                 melt(),
             }),
        tile(damageRow(multiplierLabel(QStringLiteral("Frostflake Arrow"), &S::frostflakedmgpercent), cryo,
                       &S::frostflakedmg),
             {melt()}),
        tile(damageRow(multiplierLabel(QStringLiteral("Frostflake Bloom"), &S::frostflakebloomdmgpercent), cryo,
                       &S::frostflakebloomdmg),
             {melt()}),
        tile(damageRow(keyLabel(QStringLiteral("Frostflake Arrow All")), cryo, &S::frostflakealldmg), {melt()}),
    };
    // The lotus line is text and not a damage row, since HP is a single number and has no crit
    // variants. The label and lotusHp read one field, so the two cannot disagree.
    u.skillPanel = {
        textLine({labelKey(QStringLiteral("Trail of the Qilin HP")), labelLiteral(QStringLiteral(":(")),
                  figureOf(&S::trailoftheqilinhp), labelLiteral(QStringLiteral(")"))},
                 lotusHp, 500, swatchColor(Swatch::Grey, 900)),
        gap(),
        tile(damageRow(multiplierLabel(QStringLiteral("Trail of the Qilin DMG"), &S::trailoftheqilindmgpercent),
                       cryo, &S::trailoftheqilindmg),
             {melt()}),
    };
    // The value is for one ice shard, as the label says; nothing here multiplies it by a number of
    // shards.
    u.burstPanel = {
        tile(damageRow(multiplierLabel(QStringLiteral("Celestial Shower/per Ice Shard"),
                                       &S::celestialshowerdmgpercent),
                       cryo, &S::celestialshowerdmg),
             {melt()}),
    };
    return u;
}

} // namespace

const CharacterUnit &ganyuUnit()
{
    // The unit is made the first time it is asked for, and later calls return that same constant
    // object.
    static const CharacterUnit unit = make();
    return unit;
}
