/*
 * Turns the switches, stacks and levels in the state into crit, shield strength, healing, damage
 * bonuses and enemy resistance multipliers. The entry point at the end looks up the roster entry
 * once and runs five steps that write their results straight into the state. Bonuses are percent
 * points, so 20 means 20 %, while the enemy multipliers are plain factors. Some bonuses scale with
 * allEM or allER, so the base stats must be up to date before this phase starts.
 */
#include "main_screen/stats/critbonus.h"

#include "main_screen/stats/statkeys.h"

#include "core/data/enemies.h"
#include "core/data/weapons.h"
#include "core/data/levelstats.h"
#include "core/data/roster.h"
#include "core/lookup.h"
#include "core/state/state.h"

// Every sum below adds its terms one by one in a fixed order, so a total is
// the same to the last bit on every pass.

double resistanceMultiplier(int listedRes, int reducedRes)
{
    // Tested on the listed value, because even a small cut could bring the reduced one under the
    // threshold and lose the immunity.
    if (listedRes >= kImmuneResistance)
        return 0.0;
    return enemyresvtores(reducedRes);
}

static bool isCurrent(const MyHomePageState &s, QStringView key)
{
    return s.currentcharacter == key;
}

static bool hasWeapon(const MyHomePageState &s, QStringView key)
{
    return s.weapon == key;
}

// Builds crit rate first and crit damage second, each from the weapon, the circlet, the five
// substat rows and then the buffs. The bonus fields hold everything except the character's own
// base, the all fields include it: a base of 5, a weapon giving 22 and the 20 of blizzard4pc make
// a bonusCR of 42 and an allCR of 47.
static void computeCrit(MyHomePageState &s)
{
    const int R = s.weaponref;

    // A level outside the table's breakpoints gets the stat every character starts with.
    s.baseCR = levelStat(BaseCRTable, s.currentcharacter, characterLevelKeyFor(s.level)).value_or(5.0);
    s.weaponCR = lookup(s.weaponCRtable, weaponLevelKeyFor(s.weaponlv)).value_or(0.0);
    // a5CRmain is filled whatever circlet is chosen. Only a5CR enters the sum, and it is 0 unless
    // the circlet's main stat is crit rate. A rarity and level pair missing from the table counts
    // as 0.
    s.a5CRmain = lookup(s.a5CRtable, pieceRarityKeyFor(s.cstar), pieceLevelKeyFor(s.clv)).value_or(0.0);
    s.a5CR = s.artifact5mainstatcat == MainStatCategory::CircletCR ? s.a5CRmain : 0.0;

    double cr = s.weaponCR;
    cr += s.a5CR;
    if (s.stat1CRpercentOn)
        cr += s.stat1CRpercent;
    if (s.stat2CRpercentOn)
        cr += s.stat2CRpercent;
    if (s.stat3CRpercentOn)
        cr += s.stat3CRpercent;
    if (s.stat4CRpercentOn)
        cr += s.stat4CRpercent;
    if (s.stat5CRpercentOn)
        cr += s.stat5CRpercent;
    if (isCurrent(s, u"ganyu") && s.undividedheartOn)
        cr += 20;
    // Refinement terms are linear in R: this one gives 4 at R 1 and 8 at R 5, the skywardspine one
    // below 8 and 16.
    if (s.skywardbladepassive1On)
        cr += 3 + R;
    if (s.skywardspinepassive1On)
        cr += 6 + 2 * R;
    // The two blizzard switches add up: 20 with one of them on, 40 with both.
    if (s.blizzard4pc)
        cr += 20;
    if (s.blizzardfrozen)
        cr += 20;
    if (s.cryo2On)
        cr += 15;
    if (s.manualCRpercentOn)
        cr += s.manualCRpercent;
    if (s.hutaoc6On)
        cr += 100;
    // Kokomi cannot crit at all; left unclamped so every row decides its own bound.
    if (isCurrent(s, u"kokomi"))
        cr += -100;
    // With a base of 5 and no other bonus, kokomi ends at an allCR of -95 here. The generic
    // attacks and the weapon procs clamp the rate themselves before they build an expectation from
    // it.
    s.bonusCR = cr;
    s.allCR = s.baseCR + s.bonusCR;
    // Only burst rows add this, so it stays out of allCR.
    s.burstCR = hasWeapon(s, u"catch") ? 4.5 + 1.5 * R : 0.0;

    // A character or level the table does not have gets 50.
    s.baseCD = levelStat(BaseCDTable, s.currentcharacter, characterLevelKeyFor(s.level)).value_or(50.0);
    if (const auto v = lookup(s.weaponCDtable, weaponLevelKeyFor(s.weaponlv)))
        s.weaponCD = *v;
    s.a5CDmain = lookup(s.a5CDtable, pieceRarityKeyFor(s.cstar), pieceLevelKeyFor(s.clv)).value_or(0.0);
    s.a5CD = s.artifact5mainstatcat == MainStatCategory::CircletCD ? s.a5CDmain : 0.0;

    double cd = s.weaponCD;
    cd += s.a5CD;
    if (s.stat1CDpercentOn)
        cd += s.stat1CDpercent;
    if (s.stat2CDpercentOn)
        cd += s.stat2CDpercent;
    if (s.stat3CDpercentOn)
        cd += s.stat3CDpercent;
    if (s.stat4CDpercentOn)
        cd += s.stat4CDpercent;
    if (s.stat5CDpercentOn)
        cd += s.stat5CDpercent;
    if (s.skywardharppassiveOn)
        cd += 15 + 5 * R;
    if (s.manualCDpercentOn)
        cd += s.manualCDpercent;
    s.bonusCD = cd;
    s.allCD = s.baseCD + s.bonusCD;
}

// Shield strength and healing are plain sums of percent points, and no term scales another. The
// step reads nothing that computeCrit wrote.
static void computeShieldAndHealing(MyHomePageState &s)
{
    const int R = s.weaponref;

    double shield = 0.0;
    if (s.geo2On)
        shield += 15;
    if (s.tenacity4pc)
        shield += 30;
    if (s.bolide2pc)
        shield += 35;
    if (hasWeapon(s, u"vortex"))
        shield += 15 + 5 * R;
    // Each stack is worth 5, so three give 15, and only while zhongli is the current character.
    // The resistance cut that computeResistances takes from the same zhonglieOn switch applies for
    // any character.
    if (isCurrent(s, u"zhongli") && s.zhonglieOn)
        shield += 5 * s.resonantwavesstack;
    s.bonusshieldstrength = shield;

    s.a5HBmain = lookup(s.a5HBtable, pieceRarityKeyFor(s.cstar), pieceLevelKeyFor(s.clv)).value_or(0.0);
    double healing = 0.0;
    if (isCurrent(s, u"kokomi"))
        healing += 25;
    if (s.oceanhued2pc)
        healing += 15;
    if (hasWeapon(s, u"moonglow"))
        healing += 7.5 + 2.5 * R;
    // As with the crit circlets, a5HBmain is stored in any case but counts only when the circlet's
    // main stat is healing.
    if (s.artifact5mainstatcat == MainStatCategory::CircletHB)
        healing += s.a5HBmain;
    if (s.maiden2pc)
        healing += 15;
    s.bonushealing = healing;
    // The 20 of maiden4pc goes to a field of its own and never enters bonushealing, unlike the 15
    // of maiden2pc above.
    s.incomingbonushealing = s.maiden4pc ? 20.0 : 0.0;
}

// Tighnari's passive: 6 % of his Elemental Mastery, at most 60.
static double tighnariPassive(const MyHomePageState &s)
{
    // An allEM of 800 gives 48, and the cap is reached at 1000. The same amount goes into both the
    // charged and the burst sum.
    const double bonus = s.allEM * 0.06;
    return bonus > 60 ? 60.0 : bonus;
}

// Sums the bonuses for normal, charged, plunge, skill and burst damage in turn, then the general
// bonus, and last the charged variant for the bloom. A buff that covers several kinds is repeated
// in each block, sometimes with another value, so a change to it has to be made in every block
// that names it. The roster pointer may be null and is tested before each use.
static void computeKindBonuses(MyHomePageState &s, const RosterEntry *roster)
{
    const int R = s.weaponref;
    // Shared by the normal, charged and plunge sums. The general sum further down adds
    // conquerorofevildmgpercent under the same condition.
    const bool xiaoBurst = isCurrent(s, u"xiao") && s.baneofallevilOn;
    // Per stack this is 8 at R 1 and 16 at R 5. Passive 1 is a flat part beside it, so five stacks
    // at R 1 with both passives on add 12 + 5 * 8 = 52 to the normal and to the charged sum.
    const int amosPerStack = 6 + 2 * R;

    double normal = 0.0;
    if (s.amospassive1On)
        normal += 9 + 3 * R;
    if (s.amospassive2On)
        normal += amosPerStack * s.amosstack;
    if (s.rustpassiveOn)
        normal += 30 + 10 * R;
    if (s.reminiscenceofshime4pc)
        normal += 50;
    if (s.amatsumikunitsumiOn)
        normal += 30;
    // Bow and catalyst users do not get this bonus. Without a roster entry the null test makes the
    // inner condition false before wtype is read, so the bonus is granted.
    if (s.gladiator4pc && !(roster && (roster->wtype == u"bow" || roster->wtype == u"catalyst")))
        normal += 35;
    // The steps are not even: at R 1 they are 12, 24 and 40. That is why the stack count is not
    // simply multiplied. The last branch takes every count other than 1 and 2.
    if (s.thunderingpulsepassive2On) {
        if (s.thunderingpulsestack == 1)
            normal += 9 + 3 * R;
        else if (s.thunderingpulsestack == 2)
            normal += 18 + 6 * R;
        else
            normal += 30 + 10 * R;
    }
    if (s.theblackswordpassiveOn)
        normal += 15 + 5 * R;
    if (s.shenheeholdOn)
        normal += 15;
    if (s.yunjinc2On)
        normal += 15;
    if (s.bolide4pc)
        normal += 40;
    if (xiaoBurst)
        normal += s.baneofallevilbonusdmgpercent;
    // At R 1 this is 16, or 32 with hamayumifullenergyOn. The charged sum uses the smaller pair 12
    // and 24.
    if (hasWeapon(s, u"hamayumi"))
        normal += (12 + 4 * R) * (s.hamayumifullenergyOn ? 2 : 1);
    if (hasWeapon(s, u"whitetassel"))
        normal += 18 + 6 * R;
    if (hasWeapon(s, u"haran"))
        normal += (15 + 5 * R) * s.haranstack;
    if (isCurrent(s, u"ayato") && s.suiyuuOn)
        normal += s.suiyuunormalatkdmgbonuspercent;
    if (s.heartofdepth4pc)
        normal += 30;
    if (s.freedomswornbuffOn)
        normal += 12 + 4 * s.freedomswornref;
    s.bonusNormalATKDMGpercent = normal;

    // Close to the normal sum but not a copy of it: at R 1 the rust passive adds 40 there and
    // takes 10 away here, and gladiator4pc and the thunderingpulse stacks count for normal attacks
    // only. With rust as the only bonus the result is -10.
    double charged = 0.0;
    if (s.reminiscenceofshime4pc)
        charged += 50;
    if (s.amospassive1On)
        charged += 9 + 3 * R;
    if (s.amospassive2On)
        charged += amosPerStack * s.amosstack;
    if (s.rustpassiveOn)
        charged += -10;
    if (s.amatsumikunitsumiOn)
        charged += 30;
    if (s.ayakac6On)
        charged += 298;
    if (s.troupe4pc)
        charged += 35;
    if (s.theblackswordpassiveOn)
        charged += 15 + 5 * R;
    if (s.shenheeholdOn)
        charged += 15;
    if (s.bolide4pc)
        charged += 40;
    if (s.heartofdepth4pc)
        charged += 30;
    if (xiaoBurst)
        charged += s.baneofallevilbonusdmgpercent;
    if (hasWeapon(s, u"hamayumi"))
        charged += (9 + 3 * R) * (s.hamayumifullenergyOn ? 2 : 1);
    if (s.freedomswornbuffOn)
        charged += 12 + 4 * s.freedomswornref;
    if (isCurrent(s, u"tighnari"))
        charged += tighnariPassive(s);
    s.bonusChargedATKDMGpercent = charged;

    double plunge = 0.0;
    if (s.reminiscenceofshime4pc)
        plunge += 50;
    if (s.shenheeholdOn)
        plunge += 15;
    if (xiaoBurst)
        plunge += s.baneofallevilbonusdmgpercent;
    if (s.freedomswornbuffOn)
        plunge += 12 + 4 * s.freedomswornref;
    s.bonusPlungeATKDMGpercent = plunge;

    double skill = 0.0;
    if (s.shenheepressOn)
        skill += 15;
    // Each point of allEM is worth 0.15 here, so 200 add 30. There is no cap, unlike in
    // tighnariPassive.
    if (isCurrent(s, u"yae"))
        skill += s.allEM * 0.15;
    if (hasWeapon(s, u"polarstar"))
        skill += 9 + 3 * R;
    if (isCurrent(s, u"xiao"))
        skill += s.dissolutioneondmgpercent;
    if (hasWeapon(s, u"kagura"))
        skill += (9 + 3 * R) * s.kagurastack;
    if (hasWeapon(s, u"thestringless"))
        skill += 18 + 6 * R;
    s.bonusSkillDMGpercent = skill;

    double burst = 0.0;
    if (s.royal2pc)
        burst += 20;
    // A quarter of allER, held at 75: an allER of 220 adds 55, and from 300 on the amount no
    // longer grows.
    if (s.tsuba4pc) {
        const double emblem = s.allER / 4;
        burst += emblem >= 75 ? 75.0 : emblem;
    }
    if (hasWeapon(s, u"catch"))
        burst += 12 + 4 * R;
    if (hasWeapon(s, u"polarstar"))
        burst += 9 + 3 * R;
    // One or the other: with raiden as the current character only her own burst buff counts and
    // raideneOn is ignored. For anybody else the table value is paid per point of burst energy, so
    // an energy of 60 and a table value of 0.3 add 18.
    if (isCurrent(s, u"raiden")) {
        burst += s.transcendenceburstbuff * 90;
    } else if (s.raideneOn) {
        // The burst energy of whoever is current; a level outside the table buffs nothing.
        const int energy = roster ? roster->energy : 0;
        burst += energy * lookup(s.raidenetable, talentLevelKeyFor(s.raidenelv)).value_or(0.0);
    }
    if (hasWeapon(s, u"sealord"))
        burst += 9 + 3 * R;
    if (s.shenheepressOn)
        burst += 15;
    if (hasWeapon(s, u"thestringless"))
        burst += 18 + 6 * R;
    if (isCurrent(s, u"tighnari"))
        burst += tighnariPassive(s);
    s.bonusBurstDMGpercent = burst;

    // This bonus is not tied to one attack kind or element. The weapon procs, for example, add it
    // to the Physical bonus.
    double dmg = 0.0;
    if (s.monaqOn)
        dmg += lookup(s.monaqtable, talentLevelKeyFor(s.monaqlv)).value_or(0.0);
    if (s.thundersoother4pc)
        dmg += 35;
    if (s.primordialjadewingedspearpassive2On)
        dmg += 9 + 3 * R;
    if (s.dragonsbanepassiveOn)
        dmg += 16 + 4 * R;
    if (s.manualDMGpercentOn)
        dmg += s.manualDMGpercent;
    if (hasWeapon(s, u"skywardpride"))
        dmg += 6 + 2 * R;
    if (hasWeapon(s, u"lostprayer"))
        dmg += (6 + 2 * R) * s.lostprayerstack;
    if (hasWeapon(s, u"skywardatlas"))
        dmg += 9 + 3 * R;
    if (hasWeapon(s, u"serpent"))
        dmg += (5 + R) * s.serpentstack;
    if (s.geo2On)
        dmg += 15;
    if (isCurrent(s, u"xiao") && s.baneofallevilOn)
        dmg += s.conquerorofevildmgpercent;
    // Only the third stack unlocks this part. At R 1 the skill sum then has 36 from the stacks,
    // and 12 more come in here for all damage.
    if (hasWeapon(s, u"kagura") && s.kagurastack == 3)
        dmg += 9 + 3 * R;
    // Of the widsithbuff values only 2 raises damage here, by 30 at R 1.
    if (hasWeapon(s, u"widsith") && s.widsithbuff == 2)
        dmg += 18 + 12 * R;
    if (hasWeapon(s, u"aqua"))
        dmg += 15 + 5 * R;
    if (isCurrent(s, u"yelan") && s.adaptwitheaseOn)
        dmg += s.adaptwitheasedmgpercent;
    s.bonusDMGpercent = dmg;

    // Ganyu's Frostflake bloom counts three more Amos flight stacks than the
    // arrow itself, never more than five.
    const double A = s.amospassive2On ? amosPerStack : 0;
    // The charged sum already contains amosstack * A. Up to two stacks, three more still fit under
    // the limit of five; above that the present stacks are taken out and five put in. With A at 8,
    // two stacks gain 24 and four gain -32 + 40 = 8. With the passive off A is 0 and both branches
    // give the plain charged sum.
    if (s.amosstack <= 2)
        s.bloomBonusChargedATKDMGpercent = s.bonusChargedATKDMGpercent + 3 * A;
    else
        s.bloomBonusChargedATKDMGpercent = s.bonusChargedATKDMGpercent - s.amosstack * A + 5 * A;
}

// Where each element's bonus parts live in the state.
struct ElementBonusFields {
    QStringView key; // the roster's element key
    // Each row below sets exactly one of the two level tables. elementBaseBonus looks at
    // levelStatTable first and otherwise dereferences this one, so a row must not leave both null.
    const LevelBonusTable *levelTable;   // the record's own per-level table, or
    const LevelStatTable *levelStatTable; // the character table (Hydro, Geo, Dendro)
    double MyHomePageState::*level;
    // A member pointer, because this table belongs to the state object; the level and goblet
    // tables are reached through plain pointers.
    WeaponLevelTable MyHomePageState::*weaponTable;
    double MyHomePageState::*weapon;
    const ArtifactMainStatTable *gobletTable;
    // The MainStatCategory value artifact4mainstatcat must equal for the goblet's main stat to
    // count.
    int gobletCode;
    double MyHomePageState::*gobletMain;
    double MyHomePageState::*goblet;
    double MyHomePageState::*total;
};

using S = MyHomePageState;
// Filled by position, and several members share one type, so two swapped entries would still
// compile. Physical has a goblet table of its own, while the seven elements below share
// a4elementalDMGpercenttable.
static const ElementBonusFields PhysicalFields{
    u"physical", &S::levelPhysicalDMGpercenttable, nullptr, &S::levelPhysicalDMGpercent,
    &S::weaponPhysicalDMGpercenttable, &S::weaponPhysicalDMGpercent, &S::a4PhysicalDMGpercenttable,
    MainStatCategory::GobletPhysical, &S::a4PhysicalDMGpercentMain, &S::a4PhysicalDMGpercent,
    &S::bonusPhysicalDMGpercent};
static const ElementBonusFields PyroFields{
    u"pyro", &S::levelPyroDMGpercenttable, nullptr, &S::levelPyroDMGpercent,
    &S::weaponPyroDMGpercenttable, &S::weaponPyroDMGpercent, &S::a4elementalDMGpercenttable,
    MainStatCategory::GobletPyro, &S::a4PyroDMGpercentMain, &S::a4PyroDMGpercent,
    &S::bonusPyroDMGpercent};
static const ElementBonusFields HydroFields{
    u"hydro", nullptr, &LevelHydroDMGTable, &S::levelHydroDMGpercent,
    &S::weaponHydroDMGpercenttable, &S::weaponHydroDMGpercent, &S::a4elementalDMGpercenttable,
    MainStatCategory::GobletHydro, &S::a4HydroDMGpercentMain, &S::a4HydroDMGpercent,
    &S::bonusHydroDMGpercent};
static const ElementBonusFields CryoFields{
    u"cryo", &S::levelCryoDMGpercenttable, nullptr, &S::levelCryoDMGpercent,
    &S::weaponCryoDMGpercenttable, &S::weaponCryoDMGpercent, &S::a4elementalDMGpercenttable,
    MainStatCategory::GobletCryo, &S::a4CryoDMGpercentMain, &S::a4CryoDMGpercent,
    &S::bonusCryoDMGpercent};
static const ElementBonusFields ElectroFields{
    u"electro", &S::levelElectroDMGpercenttable, nullptr, &S::levelElectroDMGpercent,
    &S::weaponElectroDMGpercenttable, &S::weaponElectroDMGpercent, &S::a4elementalDMGpercenttable,
    MainStatCategory::GobletElectro, &S::a4ElectroDMGpercentMain, &S::a4ElectroDMGpercent,
    &S::bonusElectroDMGpercent};
static const ElementBonusFields AnemoFields{
    u"anemo", &S::levelAnemoDMGpercenttable, nullptr, &S::levelAnemoDMGpercent,
    &S::weaponAnemoDMGpercenttable, &S::weaponAnemoDMGpercent, &S::a4elementalDMGpercenttable,
    MainStatCategory::GobletAnemo, &S::a4AnemoDMGpercentMain, &S::a4AnemoDMGpercent,
    &S::bonusAnemoDMGpercent};
static const ElementBonusFields GeoFields{
    u"geo", nullptr, &LevelGeoDMGTable, &S::levelGeoDMGpercent,
    &S::weaponGeoDMGpercenttable, &S::weaponGeoDMGpercent, &S::a4elementalDMGpercenttable,
    MainStatCategory::GobletGeo, &S::a4GeoDMGpercentMain, &S::a4GeoDMGpercent,
    &S::bonusGeoDMGpercent};
static const ElementBonusFields DendroFields{
    u"dendro", nullptr, &LevelDendroDMGTable, &S::levelDendroDMGpercent,
    &S::weaponDendroDMGpercenttable, &S::weaponDendroDMGpercent, &S::a4elementalDMGpercenttable,
    MainStatCategory::GobletDendro, &S::a4DendroDMGpercentMain, &S::a4DendroDMGpercent,
    &S::bonusDendroDMGpercent};

// Writes the level, weapon and goblet parts of one element and returns their
// sum, the start of the element's total.
static double elementBaseBonus(MyHomePageState &s, const ElementBonusFields &f)
{
    // The character tables are keyed by character and level, and a miss gives 0. The record's own
    // table is keyed by level alone.
    if (f.levelStatTable) {
        s.*f.level = levelStat(*f.levelStatTable, s.currentcharacter, characterLevelKeyFor(s.level)).value_or(0.0);
    } else if (const auto v = lookup(*f.levelTable, characterLevelKeyFor(s.level))) {
        s.*f.level = *v;
    }
    if (const auto v = lookup(s.*f.weaponTable, weaponLevelKeyFor(s.weaponlv)))
        s.*f.weapon = *v;
    // The main stat value is stored for this element whatever goblet is worn; the next line lets
    // it count only when the goblet's category matches.
    s.*f.gobletMain = lookup(*f.gobletTable, pieceRarityKeyFor(s.gstar), pieceLevelKeyFor(s.glv)).value_or(0.0);
    s.*f.goblet = s.artifact4mainstatcat == f.gobletCode ? s.*f.gobletMain : 0.0;

    double total = s.*f.level;
    total += s.*f.weapon;
    total += s.*f.goblet;
    return total;
}

// Each block starts from elementBaseBonus, adds the buffs of its element and stores the total at
// its end, so a new buff has to go in before that store. Terms shared by several elements are
// worked out once up front and are 0 when inactive, which lets the blocks add them without a test.
static void computeElementBonuses(MyHomePageState &s, const RosterEntry *roster)
{
    const int R = s.weaponref;
    // Without a roster entry this view is empty and equals none of the element keys, so the emblem
    // gives nothing.
    const QStringView ownElement = roster ? roster->element : QStringView();

    // The mistsplitter, haran and hunter terms are 12 each at R 1 and go to all seven elements,
    // but not to Physical.
    const double mistsplitter = s.mistsplitterpassive1On ? 9 + 3 * R : 0;
    const double haran = hasWeapon(s, u"haran") ? 9 + 3 * R : 0;
    const double hunter = hasWeapon(s, u"hunter") ? 9 + 3 * R : 0;
    // Scales with kazuhaem, not with the current character's allEM: 1000 give 40. Only Pyro,
    // Hydro, Cryo and Electro add it.
    const double kazuha = s.kazuhatOn ? s.kazuhaem * 0.04 : 0;
    // Mistsplitter's Emblem only raises the wielder's own element.
    auto emblem = [&](const ElementBonusFields &f) -> double {
        if (!s.mistsplitterpassive2On || ownElement != f.key)
            return 0;
        // At R 1 the emblem is worth 8, 16 and 28, so the last step is larger than the others. Any
        // count other than 1 and 2 gets the last value.
        if (s.mistsplitterstack == 1)
            return 6 + 2 * R;
        if (s.mistsplitterstack == 2)
            return 12 + 4 * R;
        return 21 + 7 * R;
    };

    double physical = elementBaseBonus(s, PhysicalFields);
    // The 50 replaces the 25 and is not added to it. It needs pale4pc and exactly two stacks on
    // top of pale2pc.
    if (s.pale2pc)
        physical += (s.pale4pc && s.pale4pcstack == 2) ? 50 : 25;
    if (isCurrent(s, u"eula") && s.eulac1On)
        physical += 30;
    if (s.blood2pc)
        physical += 25;
    s.bonusPhysicalDMGpercent = physical;

    double pyro = elementBaseBonus(s, PyroFields);
    if (isCurrent(s, u"yoimiya"))
        pyro += 2 * s.tricksofthetroublemakerstack;
    if (isCurrent(s, u"yoimiya") && s.aprocessionofbonfiresOn)
        pyro += 25;
    pyro += mistsplitter;
    pyro += haran;
    pyro += emblem(PyroFields);
    // witch4pc counts only inside witch2pc and adds 7.5 per stack, so three stacks make 15 + 22.5
    // = 37.5.
    if (s.witch2pc)
        pyro += 15 + (s.witch4pc ? 7.5 * s.witch4pcstack : 0);
    if (isCurrent(s, u"hutao") && s.lowhpOn)
        pyro += 33;
    pyro += kazuha;
    if (isCurrent(s, u"xiangling") && s.xianglingc6On)
        pyro += 15;
    pyro += hunter;
    s.bonusPyroDMGpercent = pyro;

    double hydro = elementBaseBonus(s, HydroFields);
    hydro += mistsplitter;
    hydro += haran;
    hydro += kazuha;
    if (s.heartofdepth2pc)
        hydro += 15;
    hydro += emblem(HydroFields);
    if (isCurrent(s, u"xingqiu") && s.bladesamidstraindropsOn)
        hydro += 20;
    if (isCurrent(s, u"kokomi") && s.kokomic6On)
        hydro += 40;
    hydro += hunter;
    s.bonusHydroDMGpercent = hydro;

    double cryo = elementBaseBonus(s, CryoFields);
    if (s.blizzard2pc)
        cryo += 15;
    cryo += kazuha;
    if (s.harmonybetweenheavenandearthOn)
        cryo += 20;
    if (s.kantensenmyoublessingOn)
        cryo += 18;
    if (s.shenheqOn)
        cryo += 15;
    cryo += mistsplitter;
    cryo += haran;
    cryo += emblem(CryoFields);
    cryo += hunter;
    s.bonusCryoDMGpercent = cryo;

    double electro = elementBaseBonus(s, ElectroFields);
    electro += kazuha;
    if (s.thunderbird2pc)
        electro += 15;
    electro += mistsplitter;
    electro += haran;
    electro += emblem(ElectroFields);
    // Counts the part of allER beyond 100: an allER of 250 adds 150 * 0.4 = 60.
    if (isCurrent(s, u"raiden"))
        electro += (s.allER - 100) * 0.4;
    if (s.yaec4On && isCurrent(s, u"yae"))
        electro += 20;
    electro += hunter;
    s.bonusElectroDMGpercent = electro;

    double anemo = elementBaseBonus(s, AnemoFields);
    if (s.viridescent2pc)
        anemo += 15;
    anemo += mistsplitter;
    anemo += haran;
    anemo += emblem(AnemoFields);
    anemo += hunter;
    s.bonusAnemoDMGpercent = anemo;

    double geo = elementBaseBonus(s, GeoFields);
    geo += mistsplitter;
    geo += haran;
    geo += emblem(GeoFields);
    if (s.husk4pc)
        geo += 6 * s.husk4pcstack;
    if (s.goroue3On)
        geo += 15;
    if (s.archaic2pc)
        geo += 15;
    geo += hunter;
    s.bonusGeoDMGpercent = geo;

    double dendro = elementBaseBonus(s, DendroFields);
    dendro += mistsplitter;
    dendro += haran;
    dendro += emblem(DendroFields);
    dendro += hunter;
    if (s.deepwood2pc)
        dendro += 15;
    // His own constellation: a switch left on from his page buffs nobody else.
    if (isCurrent(s, u"tighnari") && s.tighnaric2On)
        dendro += 20;
    s.bonusDendroDMGpercent = dendro;
}

// Stores two values per element: the resistance after all cuts in the resv field and the damage
// multiplier in the res field. everyElement holds the cuts that hit all eight, Physical included,
// and each row adds its own. A listed Pyro resistance of 10 with zhonglieOn (20) and vsetOn (40)
// becomes -50; a negative value is passed on to the multiplier as it is.
static void computeResistances(MyHomePageState &s)
{
    // A type no table row has (only a build record can bring one) reads as the first enemy.
    const EnemyEntry *enemy = enemyEntry(s.enemytype);
    // The result of this second lookup is used without another test, so the enemy table must keep
    // a row for type 1.
    if (!enemy)
        enemy = enemyEntry(1);

    int everyElement = 0;
    if (s.zhonglieOn)
        everyElement += 20;
    if (s.manualresdebuffOn)
        everyElement += s.manualresdebuff;
    const int icetide = s.grimheart1On ? s.icetideresdecreasepercent : 0;
    // A burst level outside the table cuts nothing.
    const int shenheBurst = s.shenheqOn ? lookup(s.shenheqtable, talentLevelKeyFor(s.shenheqlv)).value_or(0) : 0;
    const int venerer = s.vsetOn ? 40 : 0;

    struct Row {
        int MyHomePageState::*resv;
        double MyHomePageState::*res;
        int cut;
    };
    // In the enemy table's element order.
    const std::array<Row, 8> rows{{
        {&S::enemyPhysicalresv, &S::enemyPhysicalres,
         icetide + (s.superconductOn ? 40 : 0) + shenheBurst},
        {&S::enemyPyroresv, &S::enemyPyrores,
         venerer + (isCurrent(s, u"xiangling") && s.xianglingc1On ? 15 : 0)},
        {&S::enemyHydroresv, &S::enemyHydrores,
         venerer + (isCurrent(s, u"xingqiu") && s.xingqiuc2On ? 15 : 0)},
        {&S::enemyDendroresv, &S::enemyDendrores, s.deepwood4On ? 30 : 0},
        {&S::enemyElectroresv, &S::enemyElectrores, venerer},
        {&S::enemyAnemoresv, &S::enemyAnemores, 0},
        {&S::enemyCryoresv, &S::enemyCryores,
         (s.ganyuc1On ? 15 : 0) + icetide + venerer + shenheBurst},
        {&S::enemyGeoresv, &S::enemyGeores, s.geo2On ? 20 : 0},
    }};
    // The row index is also the index into the enemy's res, so moving a row would pair a state
    // field with another element's resistance.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int listed = enemy->res[i];
        const int reduced = listed - everyElement - rows[i].cut;
        s.*rows[i].resv = reduced;
        s.*rows[i].res = resistanceMultiplier(listed, reduced);
    }
}

// The five steps do not read each other's results; they work from inputs and the base stats. The
// roster pointer is null for a character the roster does not know, and both steps that take it
// allow for that.
void computeCritBonusesResistances(MyHomePageState &s)
{
    const RosterEntry *roster = rosterEntry(s.currentcharacter);
    computeCrit(s);
    computeShieldAndHealing(s);
    computeKindBonuses(s, roster);
    computeElementBonuses(s, roster);
    computeResistances(s);
}
