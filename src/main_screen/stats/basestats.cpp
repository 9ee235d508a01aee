// The first half of the stat pass: talent values that later steps read, the
// enemy DEF reduction, then Energy Recharge, HP, DEF, ATK and Elemental Mastery.
// Every sum adds its terms in one fixed order so totals are reproducible to the
// last bit; products of whole numbers are formed before any division by 100,
// and every division is a real one (a whole-number share of 30 % of 556 DEF is
// 166.8, not 166).
#include "core/data/levelstats.h"
#include "core/data/talents.h"
#include "core/data/weapons.h"
#include "core/lookup.h"
#include "core/state/state.h"
#include "main_screen/stats/phases.h"
#include "main_screen/stats/statkeys.h"
#include <algorithm>
#include <array>

namespace {

using S = MyHomePageState;

// The sub stats of one piece that this half of the pass reads, and the fields
// that hold its percentage sub stats turned into flat amounts.
struct PieceSubStats {
    // Pointers to members let one loop serve five pieces whose fields have different names. Each
    // value is paired with its own switch and counts only while that switch is on.
    double S::*hpPercent;
    bool S::*hpPercentOn;
    int S::*hp;
    bool S::*hpOn;
    double S::*defPercent;
    bool S::*defPercentOn;
    int S::*def;
    bool S::*defOn;
    double S::*atkPercent;
    bool S::*atkPercentOn;
    int S::*atk;
    bool S::*atkOn;
    double S::*erPercent;
    bool S::*erPercentOn;
    int S::*em;
    bool S::*emOn;
    // Outputs, unlike the members above: computeHP, computeDEF and computeATK store base * percent
    // / 100 here, or 0 while the sub stat's switch is off.
    double S::*flatFromHpPercent;
    double S::*flatFromDefPercent;
    double S::*flatFromAtkPercent;
};

// Pastes the piece number into the field names. The initialisers are positional, so their order
// must match the members of PieceSubStats. The flat HP field is passed in whole because its
// spelling differs between pieces: a2percenthp but a3percentHP.
#define PIECE_SUBS(n, hpFlat)                                                                   \
    PieceSubStats                                                                               \
    {                                                                                           \
        &S::stat##n##hppercent, &S::stat##n##hppercentOn, &S::stat##n##hp, &S::stat##n##hpOn,   \
            &S::stat##n##defpercent, &S::stat##n##defpercentOn, &S::stat##n##def,               \
            &S::stat##n##defOn, &S::stat##n##atkpercent, &S::stat##n##atkpercentOn,             \
            &S::stat##n##atk, &S::stat##n##atkOn, &S::stat##n##ERpercent,                       \
            &S::stat##n##ERpercentOn, &S::stat##n##EM, &S::stat##n##EMOn, &S::hpFlat,           \
            &S::a##n##percentdef, &S::a##n##percentatk                                          \
    }

// Index n holds piece n + 1. The first two pieces have fixed main stats, so MainStatPieces starts
// at the third, and the loops below pair Pieces[n] with MainStatPieces[n - 2].
const std::array<PieceSubStats, 5> Pieces{
    PIECE_SUBS(1, a1percenthp), PIECE_SUBS(2, a2percenthp), PIECE_SUBS(3, a3percentHP),
    PIECE_SUBS(4, a4percentHP), PIECE_SUBS(5, a5percentHP),
};
#undef PIECE_SUBS

// The sands, goblet and circlet: rarity, level, main-stat choice, the main-stat
// tables of the stats handled here, and the fields the main stat lands in.
struct MainStatPiece {
    int S::*star;
    int S::*lv;
    int S::*category;
    // The tables are static members, hence plain pointers here, while the fields of the state need
    // pointers to members.
    const ArtifactMainStatTable *hpTable;
    const ArtifactMainStatTable *defTable;
    const ArtifactMainStatTable *atkTable;
    const ArtifactMainStatIntTable *emTable;
    // Each ...Main percentage receives the table value whichever main stat is chosen; the flat
    // field after it is 0 unless the category selects that stat.
    double S::*hpPercentMain;
    double S::*hpMainFlat;
    double S::*defPercentMain;
    double S::*defMainFlat;
    double S::*atkPercentMain;
    double S::*atkMainFlat;
    // EM is a flat whole number already, so em takes emMain unchanged when EM is the chosen main
    // stat.
    int S::*emMain;
    int S::*em;
};

// Positional like PIECE_SUBS: two fields of the same type swapped here would compile and silently
// write to the wrong place.
const std::array<MainStatPiece, 3> MainStatPieces{{
    {&S::sstar, &S::slv, &S::artifact3mainstatcat, &S::a3HPpercenttable, &S::a3defpercenttable,
     &S::a3atkpercenttable, &S::a3EMtable, &S::a3HPpercentMain, &S::a3percentHPMain,
     &S::a3defpercentMain, &S::a3percentdefMain, &S::a3atkpercentMain, &S::a3percentatkMain,
     &S::a3EMmain, &S::a3EM},
    {&S::gstar, &S::glv, &S::artifact4mainstatcat, &S::a4HPpercenttable, &S::a4defpercenttable,
     &S::a4atkpercenttable, &S::a4EMtable, &S::a4HPpercentMain, &S::a4percentHPMain,
     &S::a4defpercentMain, &S::a4percentdefMain, &S::a4atkpercentMain, &S::a4percentatkMain,
     &S::a4EMmain, &S::a4EM},
    {&S::cstar, &S::clv, &S::artifact5mainstatcat, &S::a5HPpercenttable, &S::a5defpercenttable,
     &S::a5atkpercenttable, &S::a5EMtable, &S::a5HPpercentMain, &S::a5percentHPMain,
     &S::a5defpercentMain, &S::a5percentdefMain, &S::a5atkpercentMain, &S::a5percentatkMain,
     &S::a5EMmain, &S::a5EM},
}};

// Looks up by rarity, then level. A missing entry gives the zero of the table's own value type, so
// the same code serves the double tables and the int table of EM.
template <class Table>
auto mainStatValue(const Table &table, int star, int lv)
{
    return lookup(table, pieceRarityKeyFor(star), pieceLevelKeyFor(lv))
        .value_or(typename Table::mapped_type::mapped_type{});
}

// The amount is an ordinary argument and is worked out even while the switch is off, so it must be
// computable in that case too. Adding 0 for an inactive term keeps the order of the sum fixed.
double flagged(bool on, double amount)
{
    return on ? amount : 0.0;
}

// Whole-number twin of flagged(), which lets computeEM add up entirely in int.
int flaggedInt(bool on, int amount)
{
    return on ? amount : 0;
}

// An unknown character, key or level counts as 0, so the effect simply adds nothing.
double talent(QStringView character, QStringView key, int talentLevel)
{
    return talentValue(character, key, talentLevelKeyFor(talentLevel)).value_or(0.0);
}

// Fills these values whoever is current, using the current character's talent levels. Code that
// reads one must therefore test the character or the switch itself, as computeATK does for Itto.
void computeTalentValues(S &s)
{
    s.royaldescentbeholdittotheevildef2atkpercent =
        talent(u"itto", u"Royal Descent:Behold, Itto the Evil DEF2ATK", s.eburstlv);
    s.baneofallevilbonusdmgpercent = talent(u"xiao", u"Bane of All Evil DMG Bonus", s.eburstlv);
    s.namisendmgbonuspercent = talent(u"ayato", u"Namisen DMG Bonus", s.eskilllv);
    s.suiyuunormalatkdmgbonuspercent = talent(u"ayato", u"Suiyuu NormalATK DMG Bonus", s.eburstlv);
    s.transcendenceburstbuff = talent(u"raiden", u"transcendencebuff", s.eskilllv);
    // int() drops the fraction and does not round.
    s.icetideresdecreasepercent = int(talent(u"eula", u"Icetide RES Decrease", s.eskilllv));
}

void computeEnemyDefReduction(S &s)
{
    // Ayaka's fourth constellation stays on the enemy after switching away from her.
    s.enemydefdebuff = s.enemydefinput + (s.ayakac4On ? 30 : 0);
}

// ER shares are percentage points and are added as they stand, not multiplied by the base: base
// 100 with a bonus of 20 gives 120. Must run before computeATK, which converts allER into ATK for
// Engulfing Lightning.
void computeEnergyRecharge(S &s, int levelKey, int weaponLevelKey)
{
    const QString &cc = s.currentcharacter;
    // A character or level without an entry starts at the ordinary 100 %.
    s.baseER = levelStat(BaseERTable, cc, levelKey).value_or(100.0);
    // Kept when the weapon has no ER (weaponstatcontrol zeroed it).
    if (const auto er = lookup(s.weaponERpercenttable, weaponLevelKey))
        s.weaponERpercent = *er;
    s.a3ERpercentMain = mainStatValue(S::a3ERpercenttable, s.sstar, s.slv);
    // Of the three pieces with a selectable main stat, only the sands can bring ER, so it is
    // handled here and not through MainStatPieces.
    s.a3percentERMain = s.artifact3mainstatcat == MainStatCategory::SandsER ? s.a3ERpercentMain : 0.0;

    double bonus = s.weaponERpercent;
    bonus += s.a3percentERMain;
    for (const auto &p : Pieces)
        bonus += flagged(s.*p.erPercentOn, s.*p.erPercent);
    bonus += flagged(s.tsuba2pc, 20);
    bonus += flagged(s.manualERpercentOn, s.manualERpercent);
    // 30 points at refinement 1, 50 at refinement 5.
    bonus += flagged(s.engulfinglightningpassive2On, 25 + 5 * s.weaponref);
    s.bonusER = bonus;
    s.allER = s.baseER + s.bonusER;
}

// Every percentage is taken from the level HP alone, never from the growing total, so the bonuses
// do not compound. computeATK needs the finished allHP.
void computeHP(S &s, int levelKey, int weaponLevelKey)
{
    const QString &cc = s.currentcharacter;
    const int R = s.weaponref;
    // The fraction is dropped before any percentage applies. Copying the result to a double base
    // then keeps the divisions by 100 real ones.
    s.lvlhp = int(levelStat(LevelHPTable, cc, levelKey).value_or(0.0));
    const double base = s.lvlhp;

    if (const auto pct = lookup(s.weaponHPpercenttable, weaponLevelKey)) {
        s.weaponHPpercent = *pct;
        s.weaponHPpercentstat = base * *pct / 100;
    } else {
        // The sum below reads this field, so it has to be cleared or the previous weapon's HP
        // would stay in the total.
        s.weaponHPpercentstat = 0.0;
    }
    for (const auto &p : Pieces)
        s.*p.flatFromHpPercent = flagged(s.*p.hpPercentOn, base * (s.*p.hpPercent) / 100);
    s.a1hp = mainStatValue(S::a1hptable, s.fstar, s.flv);
    for (const auto &m : MainStatPieces) {
        s.*m.hpPercentMain = mainStatValue(*m.hpTable, s.*m.star, s.*m.lv);
        s.*m.hpMainFlat = s.*m.category == MainStatCategory::HPpercent
                              ? base * (s.*m.hpPercentMain) / 100
                              : 0.0;
    }

    double bonus = s.weaponHPpercentstat;
    // Fixed order of terms: for each piece the main stat, then the percentage sub stat, then the
    // flat one. The flower's main stat is the exception and comes after its sub stats.
    for (std::size_t n = 0; n < Pieces.size(); ++n) {
        const auto &p = Pieces[n];
        if (n >= 2)
            bonus += s.*MainStatPieces[n - 2].hpMainFlat;
        bonus += s.*p.flatFromHpPercent;
        bonus += flaggedInt(s.*p.hpOn, s.*p.hp);
        if (n == 0)
            bonus += s.a1hp;
    }
    // 20 % at refinement 1 and 40 % at 5, so 10000 level HP gains 2000 at refinement 1.
    bonus += flagged(s.jadecutterpassiveOn, base * (15 + 5 * R) / 100);
    bonus += flagged(s.tenacity2pc, base * 0.2);
    bonus += flagged(s.weapon == u"homa", base * (15 + 5 * R) / 100);
    // All or nothing: two stacks add nothing, three or more add half of the base.
    bonus += flagged(cc == u"ayato" && s.ayatoc2On && s.namisenstack >= 3, base * 0.5);
    bonus += flagged(s.weapon == u"aqua", base * (12 + 4 * R) / 100);
    // One to three give 6, 12 and 18 %; four gives 30 % through the next line, not 24. The two
    // conditions exclude each other, so only one ever applies.
    bonus += flagged(cc == u"yelan" && s.yelanpartynum < 4, base * 6 * s.yelanpartynum / 100);
    bonus += flagged(cc == u"yelan" && s.yelanpartynum == 4, base * 0.3);
    bonus += flagged(cc == u"yelan" && s.yelanc4On, base * 10 * s.yelanc4stack / 100);
    bonus += flagged(s.hydro2On, base * 0.25);
    bonus += flagged(s.manualhppercentOn, base * s.manualhppercent / 100);
    s.bonusHP = bonus;
    s.allHP = s.lvlhp + s.bonusHP;
}

// Same scheme as computeHP, on the level DEF. Must finish before computeATK, which turns alldef
// into ATK for Itto.
void computeDEF(S &s, int levelKey, int weaponLevelKey)
{
    const int R = s.weaponref;
    // Cut to a whole number first; 30 % of a base of 556 then stays 166.8 because base is a
    // double.
    s.lvldef = int(levelStat(LevelDEFTable, s.currentcharacter, levelKey).value_or(0.0));
    const double base = s.lvldef;

    if (const auto pct = lookup(s.weapondefpercenttable, weaponLevelKey)) {
        s.weapondefpercent = *pct;
        s.weapondefpercentstat = base * *pct / 100;
    } else {
        s.weapondefpercent = 0.0;
        s.weapondefpercentstat = 0.0;
    }
    for (const auto &p : Pieces)
        s.*p.flatFromDefPercent = flagged(s.*p.defPercentOn, base * (s.*p.defPercent) / 100);
    for (const auto &m : MainStatPieces) {
        s.*m.defPercentMain = mainStatValue(*m.defTable, s.*m.star, s.*m.lv);
        s.*m.defMainFlat = s.*m.category == MainStatCategory::DEFpercent
                               ? base * (s.*m.defPercentMain) / 100
                               : 0.0;
    }

    double bonus = s.weapondefpercentstat;
    // The first two pieces have no DEF main stat, so they contribute sub stats only.
    for (std::size_t n = 0; n < Pieces.size(); ++n) {
        const auto &p = Pieces[n];
        if (n >= 2)
            bonus += s.*MainStatPieces[n - 2].defMainFlat;
        bonus += s.*p.flatFromDefPercent;
        bonus += flaggedInt(s.*p.defOn, s.*p.def);
    }
    bonus += flagged(s.deathmatchpassive1On, base * (12 + 4 * R) / 100);
    bonus += flagged(s.weapon == u"redhorn", base * (21 + 7 * R) / 100);
    // 6 % per stack at refinement 1 and 12 % at 5. computeATK adds the same share of base ATK from
    // the same stack count.
    bonus += flagged(s.weapon == u"whiteblind", base * (4.5 + 1.5 * R) * s.whiteblindstack / 100);
    bonus += flagged(s.husk2pc, base * 30 / 100);
    // Comes on top of the 30 % above when both switches are on: two stacks make 42 % in all.
    bonus += flagged(s.husk4pc, base * 6 * s.husk4pcstack / 100);
    bonus += flagged(s.grimheart2On, base * 30 * s.grimheartstack / 100);
    // The table value is a flat DEF amount chosen by Gorou's own skill level, not a share of base.
    // A level the table lacks adds 0.
    if (s.goroue1On)
        bonus += lookup(S::gorouetable, talentLevelKeyFor(s.gorouelv)).value_or(0.0);
    bonus += flagged(s.goroutalentOn, base * 25 / 100);
    bonus += flagged(s.manualdefpercentOn, base * s.manualdefpercent / 100);
    s.bonusdef = bonus;
    s.alldef = s.lvldef + s.bonusdef;
}

// Must run after the ER, HP and DEF steps, since some terms below convert those totals into ATK.
// As with HP, percentages of base never compound.
void computeATK(S &s, int levelKey, int weaponLevelKey)
{
    const QString &cc = s.currentcharacter;
    const int R = s.weaponref;
    s.levelatk = int(levelStat(LevelATKTable, cc, levelKey).value_or(0.0));
    s.weaponatk = lookup(s.weaponatktable, weaponLevelKey).value_or(0);
    // Base ATK is character plus weapon plus the manual base amount, so a manual base raises every
    // term that multiplies base: 300 + 600 gives 900, and 20 % of it is 180.
    s.basicatk = s.levelatk + s.weaponatk + flaggedInt(s.manualbasicatkOn, s.manualbasicatk);
    const double base = s.basicatk;

    for (const auto &p : Pieces)
        s.*p.flatFromAtkPercent = flagged(s.*p.atkPercentOn, base * (s.*p.atkPercent) / 100);
    const auto weaponPct = lookup(s.weaponatkpercenttable, weaponLevelKey);
    // The character's own ATK % at this level, 0 when the table has no entry; it enters the sum
    // after the artifacts.
    s.levelatkpercent = levelStat(LevelATKPercentTable, cc, levelKey).value_or(0.0);
    if (weaponPct) {
        s.weaponatkpercent = *weaponPct;
        s.weaponatkpercentstat = base * *weaponPct / 100;
    } else {
        // weaponatkpercentstat keeps the 0 that applying the weapon left there.
        s.weaponatkpercent = 0.0;
    }
    s.a2atk = mainStatValue(S::a2atktable, s.pstar, s.plv);
    for (const auto &m : MainStatPieces) {
        s.*m.atkPercentMain = mainStatValue(*m.atkTable, s.*m.star, s.*m.lv);
        s.*m.atkMainFlat = s.*m.category == MainStatCategory::ATKpercent
                               ? base * (s.*m.atkPercentMain) / 100
                               : 0.0;
    }

    // The plume's flat-ATK sub stat is not counted: a plume cannot roll it, and
    // the ATK legend has no row for it.
    double bonus = s.weaponatkpercentstat;
    // Flower and plume are written out because they break the pattern: neither has a selectable
    // main stat, and the plume contributes its main stat and percentage but no flat sub stat. The
    // loop covers the other three.
    bonus += s.a1percentatk;
    bonus += flaggedInt(s.stat1atkOn, s.stat1atk);
    bonus += s.a2atk;
    bonus += s.a2percentatk;
    for (std::size_t n = 2; n < Pieces.size(); ++n) {
        bonus += s.*MainStatPieces[n - 2].atkMainFlat;
        bonus += s.*Pieces[n].flatFromAtkPercent;
        bonus += flaggedInt(s.*Pieces[n].atkOn, s.*Pieces[n].atk);
    }
    bonus += base * s.levelatkpercent / 100;

    bonus += flagged(s.prototypecrescentpassiveOn, base * (27 + 9 * R) / 100);
    bonus += flagged(s.deathmatchpassive1On, base * (12 + 4 * R) / 100);
    bonus += flagged(s.deathmatchpassive2On, base * (18 + 6 * R) / 100);
    bonus += flagged(s.pyro2On, base * 25 / 100);
    bonus += flagged(s.tena4pOn, base * 20 / 100);
    bonus += flagged(s.nob4pOn, base * 20 / 100);
    bonus += flagged(s.gladiator2pc, base * 18 / 100);
    bonus += flagged(s.reminiscenceofshime2pc, base * 18 / 100);
    bonus += flagged(s.echo2pc, base * 18 / 100);
    bonus += flagged(s.vermillion2pc, base * 18 / 100);
    // 8 % with no stacks and 10 % more for each, so four stacks give 48 %, besides the 18 % of the
    // line above.
    bonus += flagged(s.vermillion4pc, base * (8 + 10 * s.vermillion4pcstack) / 100);
    bonus += flagged(s.weapon == u"whiteblind", base * (4.5 + 1.5 * R) * s.whiteblindstack / 100);
    bonus += flagged(s.royal4pc, base * 20 / 100);
    bonus += flagged(s.dragonslayerOn, base * 48 / 100);
    if (s.bennetqOn) {
        // The share applies to Bennet's base ATK, not to the current character's. C1 adds 20
        // points to the table value before multiplying: base 800 with a table value of 100 gives
        // 960.
        const double bennetq = lookup(S::bennetqtable, talentLevelKeyFor(s.bennetqlv)).value_or(0.0);
        bonus += double(s.bennetbasicatk) * (bennetq + (s.bennetc1On ? 20 : 0)) / 100;
    }
    if (s.kujoeOn) {
        const double kujoe = lookup(S::kujoetable, talentLevelKeyFor(s.kujoelv)).value_or(0.0);
        // Likewise a share of Kujo's own base ATK; an unknown level gives 0.
        bonus += double(s.kujobasicatk) * kujoe / 100;
    }
    bonus += flaggedInt(s.manualatkOn, s.manualatk);
    bonus += flagged(s.manualatkpercentOn, base * s.manualatkpercent / 100);
    // 12 % per stack at refinement 1. The division comes before the stack factor here; changing
    // that order could alter the last bit of the total.
    bonus += flagged(s.blackclifflongswordpassiveOn,
                     base * (9 + 3 * R) / 100 * s.blackclifflongswordstack);
    bonus += flagged(s.primordialjadewingedspearpassive1On,
                     base * (2.5 + 0.7 * R) / 100 * s.primordialjadewingedspearstack);
    bonus += flagged(s.thunderingpulsepassive1On, base * (15 + 5 * R) / 100);
    // Shares of total HP, not of base ATK: at refinement 1 this is 1.2 %, so 30000 HP gives 360
    // ATK.
    bonus += flagged(s.jadecutterpassiveOn, s.allHP * (0.9 + 0.3 * R) / 100);
    bonus += flagged(s.weapon == u"homa", s.allHP * (0.6 + 0.2 * R) / 100);
    // Adds to the line above and does not replace it: at refinement 1, 0.8 % and 1.0 % together
    // make 1.8 % of total HP.
    bonus += flagged(s.weapon == u"homa" && s.lowhpOn, s.allHP * (0.8 + 0.2 * R) / 100);
    // Only buff 1 gives ATK, 60 % at refinement 1; buff 3 is handled in computeEM.
    bonus += flagged(s.weapon == u"widsith" && s.widsithbuff == 1, base * (45 + 15 * R) / 100);
    if (cc == u"hutao" && s.paramitapapilioOn) {
        const double p = s.allHP * talent(u"hutao", u"paramita atk increase", s.eskilllv) / 100;
        // The HP conversion is limited to four times base ATK, so a base of 800 allows at most
        // 3200.
        const double cap = 4 * base;
        bonus += p > cap ? cap : p;
    }
    if (s.engulfinglightningpassive1On) {
        // Only ER above 100 counts. At refinement 1, 220 ER gives 120 * 28 / 100 = 33.6, read as a
        // percentage of base ATK; the cap is then 80.
        double e = (s.allER - 100) * (21 + 7 * R) / 100;
        if (e >= 70 + 10 * R)
            e = 70 + 10 * R;
        bonus += base / 100 * e;
    }
    bonus += flagged(s.weapon == u"brokenpines", base * (12 + 4 * R) / 100);
    bonus += flagged(s.brokenpinespassive2On, base * (15 + 5 * R) / 100);
    bonus += flagged(s.pale4pc, base * 9 * s.pale4pcstack / 100);
    bonus += flagged(s.weapon == u"wolf", base * (15 + 5 * R) / 100);
    bonus += flagged(s.weapon == u"wolf" && s.wolfpassive2On, base * (30 + 10 * R) / 100);
    // Both weapons share one stack count and one shield switch. At refinement 1 each stack gives 4
    // %, doubled by the shield, so five shielded stacks give 40 %.
    bonus += flagged(s.weapon == u"unforged" || s.weapon == u"memoryofdust",
                     base * (3 + R) * s.memoryofduststack * (s.memoryofdustshieldOn ? 2 : 1) / 100);
    bonus += flagged(s.weapon == u"vortex",
                     base * (3 + R) * s.vortexstack * (s.vortexshieldOn ? 2 : 1) / 100);
    if (s.weapon == u"polarstar") {
        // The fourth stack breaks the even steps: refinement 1 gives 10, 20 and 30 %, then 48 %
        // and not 40.
        const double stackShare =
            s.polarstarstack == 4 ? 36 + 12 * R : (7.5 + 2.5 * R) * s.polarstarstack;
        bonus += base * stackShare / 100;
    }
    // Uses the finished alldef and the percentage computeTalentValues stored, so both steps must
    // come earlier.
    bonus += flagged(cc == u"itto" && s.royaldescentOn,
                     s.alldef * s.royaldescentbeholdittotheevildef2atkpercent / 100);
    bonus += flagged(cc == u"xiangling" && s.bewareitssuperhotOn, base * 10 / 100);
    if (s.elegyfortheendbuffOn || s.freedomswornbuffOn) {
        // One Millennial Movement: the two buffs never stack, the stronger one counts.
        const int f = s.elegyfortheendbuffOn && s.freedomswornbuffOn
                          ? std::max(s.elegyfortheendref, s.freedomswornref)
                          : (s.elegyfortheendbuffOn ? s.elegyfortheendref : s.freedomswornref);
        // A single active buff uses its own refinement. With Elegy at 1 and Freedom-Sworn at 3, f
        // is 3 and the share is 30 %.
        bonus += base * (15 + 5 * f) / 100;
    }
    // Each counted member gives 14 % ATK here; the rest of the three give EM in computeEM, so a
    // count of 1 means 14 % ATK and 100 EM.
    bonus += flagged(s.glideddream4pc, base * 14 * s.glideddream4pccount / 100);
    s.bonusatk = bonus;
    s.allatk = s.basicatk + s.bonusatk;
}

// EM has no percentages, so the whole sum stays in int. None of the totals computed before it are
// read.
void computeEM(S &s, int levelKey, int weaponLevelKey)
{
    // Without a table entry weaponEM keeps the value it already held.
    if (const auto em = lookup(s.weaponEMtable, weaponLevelKey))
        s.weaponEM = *em;
    for (const auto &m : MainStatPieces) {
        s.*m.emMain = mainStatValue(*m.emTable, s.*m.star, s.*m.lv);
        s.*m.em = s.*m.category == MainStatCategory::EM ? s.*m.emMain : 0;
    }
    // Weapon EM is counted in the base part, so bonusEM must not include it again. HP, DEF and ER
    // put the weapon's share in their bonus instead.
    s.lvlEM = lookup(S::ascensionemtable, s.currentcharacter, levelKey).value_or(0) + s.weaponEM;

    int bonus = s.a3EM + s.a4EM + s.a5EM;
    for (const auto &p : Pieces)
        bonus += flaggedInt(s.*p.emOn, s.*p.em);
    bonus += flaggedInt(s.troupe2pc, 80);
    // 240 at refinement 1, 480 at 5.
    bonus += flaggedInt(s.weapon == u"widsith" && s.widsithbuff == 3, 180 + 60 * s.weaponref);
    bonus += flaggedInt(s.currentcharacter == u"tighnari" && s.keensightOn, 50);
    // The two extra amounts depend on dendro2On: 50, 70, 80 or 100 in total, and 0 without it.
    bonus += flaggedInt(s.dendro2On, 50 + (s.dendro2p1On ? 20 : 0) + (s.dendro2p2On ? 30 : 0));
    bonus += flaggedInt(s.manualEMOn, s.manualEM);
    // Uses Elegy's own refinement even when Freedom-Sworn is also active; the stronger-one rule in
    // computeATK covers only the ATK share.
    bonus += flaggedInt(s.elegyfortheendbuffOn, 75 + 25 * s.elegyfortheendref);
    bonus += flaggedInt(s.glideddream2pc, 80);
    // The counterpart of the ATK share: a count of 0 gives 150 EM, a count of 3 gives none.
    bonus += flaggedInt(s.glideddream4pc, 50 * (3 - s.glideddream4pccount));
    // His constellation switches are shown on his page only; left on, they buff nobody else.
    const bool tighnari = s.currentcharacter == u"tighnari";
    bonus += flaggedInt(tighnari && s.tighnaric4p1On, 60);
    bonus += flaggedInt(tighnari && s.tighnaric4p2On, 60);
    s.bonusEM = bonus;
    s.allEM = s.lvlEM + s.bonusEM;
}

} // namespace

// The order is a chain of dependencies: computeATK reads allER, allHP, alldef and Itto's talent
// percentage, so moving it up would make it use totals from the previous pass.
void computeBaseStats(MyHomePageState &s)
{
    // Both table keys are derived once, so every step reads its tables at the same character and
    // weapon level.
    const int levelKey = characterLevelKeyFor(s.level);
    const int weaponLevelKey = weaponLevelKeyFor(s.weaponlv);
    computeTalentValues(s);
    computeEnemyDefReduction(s);
    computeEnergyRecharge(s, levelKey, weaponLevelKey);
    computeHP(s, levelKey, weaponLevelKey);
    computeDEF(s, levelKey, weaponLevelKey);
    computeATK(s, levelKey, weaponLevelKey);
    computeEM(s, levelKey, weaponLevelKey);
}
