/*
 * Checks the character totals (HP, DEF, ATK, EM, ER and one enemy DEF value) that come out of the
 * stat pass, against figures worked out by hand. Two tests state whole totals for a known set-up,
 * and a table-driven test states how far one total moves when a few fields change. Table rows name
 * fields as text, which apply writes into a MyHomePageState and numberField reads back, with a
 * statPass in between to recompute. The order matters: totals are results of a pass, so a field
 * changed after the last pass has no effect on what is read.
 */
#include "core/state/fieldregistry.h"
#include "core/state/state.h"
#include "core/weapon/weaponstatcontrol.h"
#include "main_screen/stats/buildpass.h"
#include "main_screen/stats/phases.h"
#include "testregistry.h"
#include "testutil.h"

#include <QtTest>

namespace {

// "name=value" assignments through the field registry; "weapon=ID" applies the
// weapon as the picker does, "weaponname=ID" changes the name only, so a term
// that the name switches on adds to the base ATK the tables already give.
void apply(MyHomePageState &s, const QStringList &assignments)
{
    // Assignments run in list order, so a weapon named first is in place before the stack or
    // refinement fields listed after it are written.
    for (const QString &a : assignments) {
        // The text is split at its first '=' and the value takes all that follows, so a value may
        // itself contain '='.
        const QString name = a.section(u'=', 0, 0);
        const QString value = a.section(u'=', 1);
        if (name == u"weapon") {
            weaponstatcontrol(s, value);
            continue;
        }
        if (name == u"weaponname") {
            s.weapon = value;
            continue;
        }
        // A misspelt field name stops here with the name as the message. QVERIFY2 returns from
        // this helper alone, so the assignments after it are skipped while the calling test runs
        // on with the failure recorded.
        const auto ref = findField(name);
        QVERIFY2(ref, qPrintable(name));
        FieldValue v;
        // The text is converted by the field's own kind. Any boolean text but exactly "true" means
        // false, and number text that does not parse becomes 0, so "7.3" given to an Int field
        // would arrive as 0.
        switch (ref->kind) {
        case FieldKind::Bool: v = value == u"true"; break;
        case FieldKind::Int: v = value.toInt(); break;
        case FieldKind::Double: v = value.toDouble(); break;
        case FieldKind::Text: v = value; break;
        }
        // Any result but Ok fails the test at the assignment itself, before a value that was not
        // accepted can show up as a puzzling delta.
        QCOMPARE(ref->set(s, v), FieldResult::Ok);
    }
}

// Reads an int or double field by name, widening int to double so that one delta column serves
// both. An unknown name or a field of another kind gives NaN, which carries through the
// subtraction in term() and so cannot pass for "no change".
double numberField(const MyHomePageState &s, const QString &name)
{
    const auto v = getField(s, name);
    if (!v)
        return qQNaN();
    if (const auto *d = std::get_if<double>(&*v))
        return *d;
    if (const auto *i = std::get_if<int>(&*v))
        return *i;
    return qQNaN();
}

// Phases 1 and 2 only: what this half of the stat pass owns.
void statPass(MyHomePageState &s, int theme)
{
    // The character comes first because the theme is passed to this call alone; computeBaseStats
    // has just the record to work from. Running both each time is what lets a changed level reach
    // the totals.
    applyCurrentCharacter(s, theme);
    computeBaseStats(s);
}

} // namespace

// Qt Test runs each private slot as a test of its own and pairs term_data with term by name, so
// renaming one means renaming the other. Each test builds its own state, so nothing carries over
// between them or between table rows.
class BaseStatsTest : public QObject {
    Q_OBJECT

private slots:
    // Default set-up: Ganyu level 80 (HP 8643, DEF 556, ATK 295, no ER or ATK%
    // ascension row, so base ER 100), Amos' Bow level 80 refinement 1 (base ATK
    // 532, ATK% 45.3; its passives add no ATK), five 5-star pieces at +20: flower
    // 4780 HP, plume 311 ATK, sands ATK% 46.6, Cryo goblet, CRIT DMG circlet;
    // two Blizzard Strayer halves (no stat-pass term); no sub stats or buffs.
    // The first pass applies Amos for real, clearing the Broken Pines banner flag
    // the fresh record starts with, so no banner term.
    //   ER   100 + 0                                        = 100
    //   HP   8643 + 4780                                    = 13423
    //   DEF  556 + 0                                        = 556
    //   ATK  basic 295 + 532 = 827
    //        bonus 827 x 45.3 / 100 = 374.631 (weapon)
    //            + 311 (plume) + 827 x 46.6 / 100 = 385.382 (sands) = 1071.013
    //        total 827 + 1071.013                           = 1898.013
    //   EM   0 (each main-stat EM table gives 187, none is chosen)
    void defaultSetup()
    {
        MyHomePageState s;
        // Goes through runBuildPass where the other tests use statPass, so the figures are those
        // standing at the end of the build pass.
        runBuildPass(s, 0);
        QCOMPARE_REL(s.allER, 100.0);
        QCOMPARE_REL(s.allHP, 13423.0);
        QCOMPARE_REL(s.alldef, 556.0);
        QCOMPARE(s.basicatk, 827);
        QCOMPARE_REL(s.weaponatkpercentstat, 374.631);
        QCOMPARE_REL(s.a3percentatkMain, 385.382);
        QCOMPARE_REL(s.bonusatk, 1071.013);
        QCOMPARE_REL(s.allatk, 1898.013);
        QCOMPARE(s.allEM, 0);
        // Part fields the panels show even when their choice is off.
        QCOMPARE_REL(s.a3HPpercentMain, 46.6);
        QCOMPARE_REL(s.a3defpercentMain, 58.3);
        QCOMPARE_REL(s.a3ERpercentMain, 51.8);
        // The names here are easily confused. a3HPpercentMain holds what an HP% sands would give,
        // while a3percentHPMain is the part that counts, 0 because the sands is ATK%. In the same
        // way a4EMmain is 187 and a4EM is 0 under a Cryo goblet.
        QCOMPARE_REL(s.a3percentHPMain, 0.0);
        QCOMPARE(s.a4EMmain, 187);
        QCOMPARE(s.a4EM, 0);
    }

    // With a weapon that has no stats, every switch off and the three chosen
    // main stats on Elemental Mastery: the totals are the bare sums.
    void bareSums()
    {
        MyHomePageState s;
        // A pass before the changes settles the fresh record with its default weapon, including
        // the banner flag described at defaultSetup, so the swap below starts from a consistent
        // state.
        statPass(s, 0);
        // Category 4 means Elemental Mastery on sands, goblet and circlet alike. Choosing it on
        // all three removes the ATK% of the sands as well as adding EM.
        apply(s, {"weapon=bow", "artifact3mainstatcat=4", "artifact4mainstatcat=4", "artifact5mainstatcat=4"});
        statPass(s, 0);
        QCOMPARE_REL(s.allHP, 8643.0 + 4780);
        QCOMPARE_REL(s.alldef, 556.0);
        // The character's 295, nothing from the weapon and the plume's 311 make 606. No percentage
        // is left to scale the base.
        QCOMPARE_REL(s.allatk, 295.0 + 0 + 311);
        QCOMPARE(s.allEM, 3 * 187);
        QCOMPARE_REL(s.allER, 100.0);
    }

    // One term at a time: the change of a total when the listed fields change,
    // from a baseline that is the default set-up plus the base assignments. The
    // expectations are worked out by hand from the game data (Ganyu: HP 8643,
    // DEF 556, base ATK 827 with Amos; see defaultSetup).
    void term_data()
    {
        // Column names and types must match the QFETCH lines in term(). The theme picks the
        // character, base is applied before the first reading and change after it, total is the
        // field to read, and delta is signed, so a lost bonus is negative.
        QTest::addColumn<int>("theme");
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QString>("total");
        QTest::addColumn<double>("delta");

        using L = QStringList;
        // The other team-mates' talent levels, each apart from the one the row
        // reads (left at its default 8), so a buff reading a neighbour's level shows.
        const auto levelsApart = [](const QString &own) {
            // The row's own level is left out by prefix, so the caller must pass the full field
            // name: "shenhe" would drop both shenheelv and shenheqlv. The listed levels differ
            // from one another and none is 8, so reading the wrong one picks a different level.
            L out;
            for (const char *level : {"bennetqlv=3", "kujoelv=5", "gorouelv=6", "shenheelv=7", "shenheqlv=9",
                                      "yunjinqlv=10", "monaqlv=11", "raidenelv=12"})
                if (!QLatin1String(level).startsWith(own))
                    out.append(QLatin1String(level));
            return out;
        };
        // Whole-number percentages must not divide as integers.
        QTest::newRow("husk 2-piece DEF") << 0 << L{} << L{"husk2pc=true"} << "alldef" << 166.8;
        // The default count is four stacks of 6%: 556 x 24 / 100 = 133.44. The single-stack row
        // further down gives 33.36.
        QTest::newRow("husk 4-piece DEF") << 0 << L{} << L{"husk4pc=true"} << "alldef" << 133.44;
        // The party count is zeroed in the base so that the whole bonus falls into the delta.
        // Three elements give 18% of 12749 = 2294.82, and four give 30%, not 24%, so the steps are
        // not even.
        QTest::newRow("yelan party of 3") << 13 << L{"yelanpartynum=0"} << L{"yelanpartynum=3"} << "allHP"
                                          << 12749 * 18 / 100.0;
        QTest::newRow("yelan four elements") << 13 << L{"yelanpartynum=0"} << L{"yelanpartynum=4"} << "allHP"
                                             << 3824.7;
        QTest::newRow("yelan c4 stacks") << 13 << L{} << L{"yelanc4On=true", "yelanc4stack=2"} << "allHP"
                                         << 2549.8;
        // The same change as above under another character must move nothing. Rows ending in 0.0
        // like this one guard the condition on a term, not its size.
        QTest::newRow("yelan party only for yelan") << 0 << L{"yelanpartynum=0"} << L{"yelanpartynum=3"}
                                                    << "allHP" << 0.0;
        QTest::newRow("pyro resonance") << 0 << L{} << L{"pyro2On=true"} << "allatk" << 206.75;
        QTest::newRow("gorou talent") << 0 << L{} << L{"goroutalentOn=true"} << "alldef" << 139.0;

        QTest::newRow("gorou skill flat DEF") << 0 << levelsApart("gorouelv") << L{"goroue1On=true"} << "alldef"
                                              << 330.0;
        // Two stacks at 30% each: 556 x 60 / 100 = 333.6.
        QTest::newRow("grimheart stacks") << 0 << L{} << L{"grimheart2On=true", "grimheartstack=2"} << "alldef"
                                          << 333.6;
        // One switch feeds two totals, 16% of DEF (88.96) and 16% of base ATK (132.32), so it
        // needs a row for each.
        QTest::newRow("deathmatch DEF") << 0 << L{} << L{"deathmatchpassive1On=true"} << "alldef" << 88.96;
        QTest::newRow("deathmatch ATK") << 0 << L{} << L{"deathmatchpassive1On=true"} << "allatk" << 132.32;
        QTest::newRow("circlet DEF% sub") << 0 << L{} << L{"stat5defpercentOn=true", "stat5defpercent=7.3"}
                                          << "alldef" << 40.588;
        QTest::newRow("manual DEF%") << 0 << L{} << L{"manualdefpercentOn=true", "manualdefpercent=10"}
                                     << "alldef" << 55.6;

        QTest::newRow("hydro resonance") << 0 << L{} << L{"hydro2On=true"} << "allHP" << 2160.75;
        QTest::newRow("tenacity 2-piece") << 0 << L{} << L{"tenacity2pc=true"} << "allHP" << 1728.6;
        // The bonus is half of Ayato's own base HP, 12101 x 50 / 100, and needs at least three
        // stacks; the rows at 2 and 3 stacks below pin that threshold.
        QTest::newRow("ayato c2") << 10 << L{} << L{"ayatoc2On=true"} << "allHP" << 6050.5;
        QTest::newRow("ayato c2 only for ayato") << 0 << L{} << L{"ayatoc2On=true"} << "allHP" << 0.0;
        // HP% works on the character's 8643 alone: 8643 x 46.6 / 100 = 4027.638. Taking it from
        // 13423, with the flower's flat HP included, would give 6255.118.
        QTest::newRow("sands HP% scales base HP") << 0 << L{} << L{"artifact3mainstatcat=1"} << "allHP"
                                                  << 4027.638;
        QTest::newRow("sands HP% drops its ATK%") << 0 << L{} << L{"artifact3mainstatcat=1"} << "allatk"
                                                  << -385.382;
        QTest::newRow("plume flat HP sub") << 0 << L{} << L{"stat2hpOn=true", "stat2hp=299"} << "allHP" << 299.0;
        QTest::newRow("manual HP%") << 0 << L{} << L{"manualhppercentOn=true", "manualhppercent=10"} << "allHP"
                                    << 864.3;

        QTest::newRow("sands ER") << 0 << L{} << L{"artifact3mainstatcat=5"} << "allER" << 51.8;
        QTest::newRow("emblem 2-piece") << 0 << L{} << L{"tsuba2pc=true"} << "allER" << 20.0;
        QTest::newRow("engulfing ER part") << 0 << L{} << L{"engulfinglightningpassive2On=true"} << "allER"
                                           << 30.0;
        QTest::newRow("flower ER sub") << 0 << L{} << L{"stat1ERpercentOn=true", "stat1ERpercent=6.5"} << "allER"
                                       << 6.5;
        QTest::newRow("raiden base ER rises at 90") << 3 << L{} << L{"level=90"} << "allER" << 8.0;

        // Replacing the base ATK with 100 leaves 45.3% from the weapon and 46.6% from the sands to
        // scale it, so 100 x 1.919 = 191.9 is added. A manual value treated as plain flat ATK
        // would add just 100.
        QTest::newRow("manual base ATK scales every ATK%")
            << 0 << L{} << L{"manualbasicatkOn=true", "manualbasicatk=100"} << "allatk" << 191.9;
        QTest::newRow("flower ATK% sub") << 0 << L{} << L{"stat1atkpercentOn=true", "stat1atkpercent=5.8"}
                                         << "allatk" << 47.966;
        // The plume's main stat is already flat ATK, which a piece cannot repeat as a sub stat, so
        // the field is expected to have no effect there. The circlet row below shows the same sub
        // stat counting.
        QTest::newRow("plume flat ATK sub is not counted") << 0 << L{} << L{"stat2atkOn=true", "stat2atk=19"}
                                                           << "allatk" << 0.0;
        QTest::newRow("circlet flat ATK sub") << 0 << L{} << L{"stat5atkOn=true", "stat5atk=19"} << "allatk"
                                              << 19.0;
        // 8% plus 10% for each of four default stacks is 48%: 827 x 48 / 100 = 396.96. The 0-stack
        // and 1-stack rows below separate the fixed part (66.16) from the step.
        QTest::newRow("vermillion 4-piece") << 0 << L{} << L{"vermillion4pc=true"} << "allatk" << 396.96;
        QTest::newRow("pale flame 4-piece") << 0 << L{} << L{"pale4pc=true"} << "allatk" << 148.86;
        // The count of team-mates of the same element splits the bonus: each one alike gives 14%
        // ATK and each of the other three 50 EM. The default count of 1 gives 115.78 ATK and 100
        // EM; a count of 3 gives 347.34 and 0.
        QTest::newRow("gilded 4-piece ATK") << 0 << L{} << L{"glideddream4pc=true"} << "allatk" << 115.78;
        QTest::newRow("bennett with c1") << 0 << levelsApart("bennetqlv") << L{"bennetqOn=true", "bennetc1On=true"}
                                         << "allatk"
                                         << 548.0;
        // The buff is worked out from 869, not from the current character's 827: 869 x 68.74 / 100
        // is about 597.35.
        QTest::newRow("kujou sara") << 0 << levelsApart("kujoelv") << L{"kujoeOn=true"} << "allatk"
                                    << 869 * 68.74 / 100;
        QTest::newRow("blackcliff stacks") << 0 << L{} << L{"blackclifflongswordpassiveOn=true",
                                                             "blackclifflongswordstack=2"}
                                           << "allatk" << 198.48;
        QTest::newRow("jade spear stacks") << 0 << L{} << L{"primordialjadewingedspearpassive1On=true",
                                                             "primordialjadewingedspearstack=7"}
                                           << "allatk" << 827 * 3.2 / 100 * 7;
        QTest::newRow("jade cutter HP") << 0 << L{} << L{"jadecutterpassiveOn=true"} << "allHP" << 1728.6;
        // The passive raises HP by 20% and then takes ATK from the raised total: 13423 + 1728.6 =
        // 15151.6, of which 1.2% is about 181.82. HP must therefore be complete before ATK is
        // summed, or the term would come from 13423.
        QTest::newRow("jade cutter ATK from total HP") << 0 << L{} << L{"jadecutterpassiveOn=true"} << "allatk"
                                                       << 15151.6 * 1.2 / 100;
        // Homa's unconditional part is already in the baseline, so the delta is the low-HP part
        // alone, 1% of a total HP that includes Homa's own 20%.
        QTest::newRow("homa low HP") << 0 << L{"weapon=homa"} << L{"lowhpOn=true"} << "allatk"
                                     << 15151.6 * 1.0 / 100;
        QTest::newRow("wolf team part") << 0 << L{"weapon=wolf"} << L{"wolfpassive2On=true"} << "allatk" << 330.8;
        QTest::newRow("memory of dust with shield") << 0 << L{"weapon=memoryofdust", "memoryofduststack=0"}
                                                    << L{"memoryofduststack=5"} << "allatk" << 330.8;
        // The stacks are not linear: one gives 10% and three give 30%, but the fourth lifts the
        // bonus to 48%, so 396.96 instead of 330.8. Refinement 5 doubles each of these.
        QTest::newRow("polar star 3 stacks") << 0 << L{"weapon=polarstar", "polarstarstack=0"}
                                             << L{"polarstarstack=3"} << "allatk" << 248.1;
        QTest::newRow("polar star 4 stacks") << 0 << L{"weapon=polarstar", "polarstarstack=0"}
                                             << L{"polarstarstack=4"} << "allatk" << 396.96;
        // Applying the weapon in full also swaps the base ATK, here to 744, and four stacks give
        // 744 x 24 / 100 = 178.56. The later rows that use weaponname keep Amos' 827.
        QTest::newRow("whiteblind ATK") << 0 << L{"weapon=whiteblind", "whiteblindstack=0"}
                                        << L{"whiteblindstack=4"} << "allatk" << 178.56;
        QTest::newRow("whiteblind DEF") << 0 << L{"weapon=whiteblind", "whiteblindstack=0"}
                                        << L{"whiteblindstack=4"} << "alldef" << 133.44;
        // Song 2 serves as the baseline because it adds neither ATK nor EM, so the full bonus of
        // song 1 or song 3 appears in the delta. Here that is 744 x 60 / 100 = 446.4.
        QTest::newRow("widsith ATK song") << 0 << L{"weapon=widsith", "widsithbuff=2"} << L{"widsithbuff=1"}
                                          << "allatk" << 446.4;
        // The passive turns 28% of the ER above 100 into ATK%. With ER at 200 that is 28%, so 827
        // x 28 / 100 = 231.56.
        QTest::newRow("engulfing below its cap")
            << 0 << L{"manualERpercentOn=true", "manualERpercent=100"} << L{"engulfinglightningpassive1On=true"}
            << "allatk" << 827 / 100.0 * 28;
        // ER 400 would give 300 x 28 / 100 = 84%, over the limit of 80%, so the term stops at 827
        // x 80 / 100 = 661.6. At refinement 5 the rate is 56% and the limit 120%.
        QTest::newRow("engulfing capped") << 0 << L{"manualERpercentOn=true", "manualERpercent=300"}
                                          << L{"engulfinglightningpassive1On=true"} << "allatk" << 661.6;
        // The huge HP% is there to push the HP-based bonus far past its limit, so the delta shows
        // the limit itself: 4 x 626 = 2504.
        QTest::newRow("hu tao capped at 4x base ATK")
            << 4 << L{"manualhppercentOn=true", "manualhppercent=100000"} << L{"paramitapapilioOn=true"}
            << "allatk" << 4 * 626.0;
        // At burst level 1 the rate is 57.6%, the figure talentValuesFollowTheirLevels also
        // checks, so about 623.74 is added.
        QTest::newRow("itto burst reads total DEF") << 6 << L{"eburstlv=1"} << L{"royaldescentOn=true"}
                                                    << "allatk" << 1082.88 * 57.6 / 100;
        QTest::newRow("xiangling chili") << 12 << L{} << L{"bewareitssuperhotOn=true"} << "allatk" << 64.9;
        QTest::newRow("xiangling chili only for xiangling") << 0 << L{} << L{"bewareitssuperhotOn=true"}
                                                            << "allatk" << 0.0;
        // Elegy at refinement 1 gives 20% of 827 = 165.4. The higher refinement of the other buff
        // must not leak in while its switch is off.
        QTest::newRow("elegy alone, freedom set higher but off")
            << 0 << L{"freedomswornref=5"} << L{"elegyfortheendbuffOn=true"} << "allatk" << 165.4;
        // With both on, the larger share counts alone: 40% from the refinement 5 buff, 330.8.
        // Adding both would give 496.2.
        QTest::newRow("elegy and freedom count once")
            << 0 << L{"freedomswornref=5"} << L{"elegyfortheendbuffOn=true", "freedomswornbuffOn=true"}
            << "allatk" << 330.8;

        // The baseline goblet carries no EM, so the delta is the entire main stat. 139 instead of
        // 187 shows that the goblet's own gstar and glv are used.
        QTest::newRow("goblet EM at its own rarity and level")
            << 0 << L{} << L{"artifact4mainstatcat=4", "gstar=4", "glv=16"} << "allEM" << 139.0;
        QTest::newRow("dendro resonance parts") << 0 << L{}
                                                << L{"dendro2On=true", "dendro2p1On=true", "dendro2p2On=true"}
                                                << "allEM" << 100.0;
        QTest::newRow("gilded 4-piece EM") << 0 << L{} << L{"glideddream4pc=true"} << "allEM" << 100.0;
        QTest::newRow("elegy EM") << 0 << L{} << L{"elegyfortheendbuffOn=true"} << "allEM" << 100.0;
        QTest::newRow("widsith EM song") << 0 << L{"weapon=widsith", "widsithbuff=2"} << L{"widsithbuff=3"}
                                         << "allEM" << 240.0;
        QTest::newRow("tighnari keen sight") << 16 << L{} << L{"keensightOn=true"} << "allEM" << 50.0;
        QTest::newRow("keen sight only for tighnari") << 0 << L{} << L{"keensightOn=true"} << "allEM" << 0.0;
        QTest::newRow("xiangling ascension EM") << 12 << L{} << L{"level=90"} << "allEM" << 24.0;

        // The total column takes any numeric field, so this row watches the enemy DEF reduction
        // rather than a character total.
        QTest::newRow("ayaka c4 on any character") << 0 << L{"enemydefinput=20"} << L{"ayakac4On=true"}
                                                   << "enemydefdebuff" << 30.0;

        // Each refinement term at R1 and R5 and each stack term at its
        // boundaries, worked out from the rule (base ATK 827, DEF 556, HP 8643;
        // total HP 13423 before the term). The panels repeat these expressions,
        // so only a stated figure tells a slip made in both places.
        const L r5{"weaponref=5"};
        // Refinement goes into the base, not the change, so whatever it alters on its own is in
        // both readings and only the term under test is left in the delta.
        QTest::newRow("timeless dream r5") << 0 << r5 << L{"engulfinglightningpassive2On=true"} << "allER" << 50.0;
        QTest::newRow("jade cutter HP r5") << 0 << r5 << L{"jadecutterpassiveOn=true"} << "allHP" << 3457.2;
        // Changing just the name keeps the base ATK at 827 and the weapon's 45.3% ATK, and Amos'
        // passives add no ATK to lose, so the delta is the new weapon's term alone.
        QTest::newRow("homa HP r1") << 0 << L{} << L{"weaponname=homa"} << "allHP" << 1728.6;
        QTest::newRow("homa HP r5") << 0 << r5 << L{"weaponname=homa"} << "allHP" << 3457.2;
        QTest::newRow("aqua HP r1") << 0 << L{} << L{"weaponname=aqua"} << "allHP" << 1382.88;
        QTest::newRow("aqua HP r5") << 0 << r5 << L{"weaponname=aqua"} << "allHP" << 2765.76;
        QTest::newRow("ayato c2 at 2 stacks") << 10 << L{"namisenstack=2"} << L{"ayatoc2On=true"} << "allHP" << 0.0;
        QTest::newRow("ayato c2 at exactly 3 stacks") << 10 << L{"namisenstack=3"} << L{"ayatoc2On=true"} << "allHP"
                                                      << 6050.5;

        QTest::newRow("deathmatch DEF r5") << 0 << r5 << L{"deathmatchpassive1On=true"} << "alldef" << 177.92;
        QTest::newRow("redhorn r1") << 0 << L{} << L{"weaponname=redhorn"} << "alldef" << 155.68;
        QTest::newRow("redhorn r5") << 0 << r5 << L{"weaponname=redhorn"} << "alldef" << 311.36;
        QTest::newRow("whiteblind DEF r5, 1 stack") << 0 << L{"weaponref=5", "whiteblindstack=1"}
                                                    << L{"weaponname=whiteblind"} << "alldef" << 66.72;
        QTest::newRow("husk 4-piece, 0 stacks") << 0 << L{"husk4pcstack=0"} << L{"husk4pc=true"} << "alldef" << 0.0;
        QTest::newRow("husk 4-piece, 1 stack") << 0 << L{"husk4pcstack=1"} << L{"husk4pc=true"} << "alldef"
                                               << 33.36;
        QTest::newRow("grimheart 1 stack") << 0 << L{} << L{"grimheart2On=true", "grimheartstack=1"} << "alldef"
                                           << 166.8;

        QTest::newRow("prototype crescent r1") << 0 << L{} << L{"prototypecrescentpassiveOn=true"} << "allatk"
                                               << 297.72;
        QTest::newRow("prototype crescent r5") << 0 << r5 << L{"prototypecrescentpassiveOn=true"} << "allatk"
                                               << 595.44;
        QTest::newRow("deathmatch ATK r5") << 0 << r5 << L{"deathmatchpassive1On=true"} << "allatk" << 264.64;
        QTest::newRow("deathmatch alone r1") << 0 << L{} << L{"deathmatchpassive2On=true"} << "allatk" << 198.48;
        QTest::newRow("deathmatch alone r5") << 0 << r5 << L{"deathmatchpassive2On=true"} << "allatk" << 396.96;
        QTest::newRow("vermillion 4-piece, 0 stacks") << 0 << L{"vermillion4pcstack=0"} << L{"vermillion4pc=true"}
                                                      << "allatk" << 66.16;
        QTest::newRow("vermillion 4-piece, 1 stack") << 0 << L{"vermillion4pcstack=1"} << L{"vermillion4pc=true"}
                                                     << "allatk" << 148.86;
        QTest::newRow("whiteblind ATK r5, 1 stack") << 0 << L{"weaponref=5", "whiteblindstack=1"}
                                                    << L{"weaponname=whiteblind"} << "allatk" << 99.24;
        QTest::newRow("blackcliff r5, 3 stacks")
            << 0 << r5 << L{"blackclifflongswordpassiveOn=true", "blackclifflongswordstack=3"} << "allatk" << 595.44;
        QTest::newRow("jade spear r5, 1 stack")
            << 0 << r5 << L{"primordialjadewingedspearpassive1On=true", "primordialjadewingedspearstack=1"}
            << "allatk" << 49.62;
        QTest::newRow("thundering pulse r1") << 0 << L{} << L{"thunderingpulsepassive1On=true"} << "allatk" << 165.4;
        QTest::newRow("thundering pulse r5") << 0 << r5 << L{"thunderingpulsepassive1On=true"} << "allatk" << 330.8;
        // The HP part is 40% at this refinement, so the ATK part reads 13423 + 3457.2 = 16880.2
        // and gives about 405.12.
        QTest::newRow("jade cutter ATK r5") << 0 << r5 << L{"jadecutterpassiveOn=true"} << "allatk"
                                            << 16880.2 * 2.4 / 100;
        QTest::newRow("homa ATK r1") << 0 << L{} << L{"weaponname=homa"} << "allatk" << 15151.6 * 0.8 / 100;
        QTest::newRow("homa ATK r5") << 0 << r5 << L{"weaponname=homa"} << "allatk" << 16880.2 * 1.6 / 100;
        QTest::newRow("homa low HP r5") << 0 << L{"weaponref=5", "weaponname=homa"} << L{"lowhpOn=true"} << "allatk"
                                        << 16880.2 * 1.8 / 100;
        QTest::newRow("widsith ATK song r1") << 0 << L{"widsithbuff=1"} << L{"weaponname=widsith"} << "allatk"
                                             << 496.2;
        QTest::newRow("widsith ATK song r5") << 0 << L{"weaponref=5", "widsithbuff=1"} << L{"weaponname=widsith"}
                                             << "allatk" << 992.4;
        QTest::newRow("engulfing r5 below its cap")
            << 0 << L{"weaponref=5", "manualERpercentOn=true", "manualERpercent=100"}
            << L{"engulfinglightningpassive1On=true"} << "allatk" << 463.12;
        QTest::newRow("engulfing r5 capped")
            << 0 << L{"weaponref=5", "manualERpercentOn=true", "manualERpercent=300"}
            << L{"engulfinglightningpassive1On=true"} << "allatk" << 992.4;
        QTest::newRow("broken pines r1") << 0 << L{} << L{"weaponname=brokenpines"} << "allatk" << 132.32;
        QTest::newRow("broken pines r5") << 0 << r5 << L{"weaponname=brokenpines"} << "allatk" << 264.64;
        QTest::newRow("banner hymn r1") << 0 << L{} << L{"brokenpinespassive2On=true"} << "allatk" << 165.4;
        QTest::newRow("banner hymn r5") << 0 << r5 << L{"brokenpinespassive2On=true"} << "allatk" << 330.8;
        QTest::newRow("pale flame 4-piece, 0 stacks") << 0 << L{"pale4pcstack=0"} << L{"pale4pc=true"} << "allatk"
                                                      << 0.0;
        QTest::newRow("pale flame 4-piece, 1 stack") << 0 << L{"pale4pcstack=1"} << L{"pale4pc=true"} << "allatk"
                                                     << 74.43;
        QTest::newRow("wolf r1") << 0 << L{} << L{"weaponname=wolf"} << "allatk" << 165.4;
        QTest::newRow("wolf r5") << 0 << r5 << L{"weaponname=wolf"} << "allatk" << 330.8;
        QTest::newRow("wolf team part r5") << 0 << L{"weaponref=5", "weaponname=wolf"} << L{"wolfpassive2On=true"}
                                           << "allatk" << 661.6;
        // Without a shield each stack is worth 8% at refinement 5: 827 x 8 / 100 = 66.16. A shield
        // doubles the bonus, as the refinement 1 row below shows with 5 stacks x 4% x 2 = 40%.
        QTest::newRow("memory of dust r5, 1 stack, no shield")
            << 0 << L{"weaponref=5", "memoryofdustshieldOn=false", "memoryofduststack=1"}
            << L{"weaponname=memoryofdust"} << "allatk" << 66.16;
        // This weapon takes its stacks from the memoryofduststack field, so the two weapons share
        // one counter.
        QTest::newRow("unforged r1, 5 stacks, shield") << 0 << L{"memoryofduststack=5"} << L{"weaponname=unforged"}
                                                       << "allatk" << 330.8;
        QTest::newRow("vortex r1, 5 stacks, no shield") << 0 << L{"vortexshieldOn=false", "vortexstack=5"}
                                                        << L{"weaponname=vortex"} << "allatk" << 165.4;
        QTest::newRow("vortex r5, 1 stack, shield") << 0 << L{"weaponref=5", "vortexstack=1"}
                                                    << L{"weaponname=vortex"} << "allatk" << 132.32;
        QTest::newRow("polar star r1, 1 stack") << 0 << L{"polarstarstack=1"} << L{"weaponname=polarstar"}
                                                << "allatk" << 82.7;
        QTest::newRow("polar star r5, 1 stack") << 0 << L{"weaponref=5", "polarstarstack=1"}
                                                << L{"weaponname=polarstar"} << "allatk" << 165.4;
        QTest::newRow("polar star r5, 3 stacks") << 0 << L{"weaponref=5", "polarstarstack=3"}
                                                 << L{"weaponname=polarstar"} << "allatk" << 496.2;
        QTest::newRow("polar star r5, 4 stacks") << 0 << L{"weaponref=5", "polarstarstack=4"}
                                                 << L{"weaponname=polarstar"} << "allatk" << 793.92;
        QTest::newRow("gilded 4-piece ATK, 3 alike") << 0 << L{"glideddream4pccount=3"} << L{"glideddream4pc=true"}
                                                     << "allatk" << 347.34;
        QTest::newRow("gilded 4-piece EM, 3 alike") << 0 << L{"glideddream4pccount=3"} << L{"glideddream4pc=true"}
                                                    << "allEM" << 0.0;
        QTest::newRow("gilded 4-piece EM, none alike") << 0 << L{"glideddream4pccount=0"}
                                                       << L{"glideddream4pc=true"} << "allEM" << 150.0;
        // The team buff follows its own refinement field: 25% at 2 gives 206.75. weaponref is set
        // to 5 so that reading it by mistake would give 330.8.
        QTest::newRow("freedom-sworn alone r2") << 0 << L{"freedomswornref=2", "weaponref=5"}
                                                << L{"freedomswornbuffOn=true"} << "allatk" << 206.75;
        QTest::newRow("elegy r5 ATK") << 0 << L{"elegyfortheendref=5", "weaponref=3"}
                                      << L{"elegyfortheendbuffOn=true"} << "allatk" << 330.8;
        QTest::newRow("elegy r5 EM") << 0 << L{"elegyfortheendref=5", "weaponref=3"}
                                     << L{"elegyfortheendbuffOn=true"} << "allEM" << 200.0;
        QTest::newRow("troupe 2-piece EM") << 0 << L{} << L{"troupe2pc=true"} << "allEM" << 80.0;
        QTest::newRow("gilded 2-piece EM") << 0 << L{} << L{"glideddream2pc=true"} << "allEM" << 80.0;
        QTest::newRow("widsith EM song r5") << 0 << L{"weaponref=5", "widsithbuff=3"} << L{"weaponname=widsith"}
                                            << "allEM" << 480.0;
        // Each switch is turned on without the other, so a term that needed both, or read just one
        // of them, would fail one of the two rows.
        QTest::newRow("tighnari c4, first switch alone") << 16 << L{} << L{"tighnaric4p1On=true"} << "allEM" << 60.0;
        QTest::newRow("tighnari c4, second switch alone") << 16 << L{} << L{"tighnaric4p2On=true"} << "allEM"
                                                          << 60.0;

        // Values only a build record can bring count as the key at or below.
        QTest::newRow("level 85 counts as 80") << 0 << L{} << L{"level=85"} << "allHP" << 0.0;
        // The flower falls from 4780 to its value at 16, 3967. The delta of -813 rules out both
        // interpolation and staying at the value for 20.
        QTest::newRow("piece level 19 counts as 16") << 0 << L{} << L{"flv=19"} << "allHP" << -813.0;
        QTest::newRow("weapon level 83 counts as 80") << 0 << L{} << L{"weaponlv=83"} << "allatk" << 0.0;
        // The base starts at 15 with the burst already on, so a level past the table must
        // reproduce the same bonus exactly.
        QTest::newRow("talent level 20 counts as 15") << 6 << L{"eburstlv=15", "royaldescentOn=true"}
                                                      << L{"eburstlv=20"} << "allatk" << 0.0;
    }

    void term()
    {
        QFETCH(int, theme);
        QFETCH(QStringList, base);
        QFETCH(QStringList, change);
        QFETCH(QString, total);
        QFETCH(double, delta);

        MyHomePageState s;
        // The first pass settles the fresh record, the second gives the baseline and the third the
        // changed total. All three work on one record, so a pass that added to old totals instead
        // of rebuilding them would break the rows that expect 0.0.
        statPass(s, theme);
        apply(s, base);
        statPass(s, theme);
        const double before = numberField(s, total);
        apply(s, change);
        statPass(s, theme);
        QCOMPARE_REL(numberField(s, total) - before, delta);
    }

    void talentValuesFollowTheirLevels()
    {
        // The levels are set before the pass because the talent values are looked up during it.
        // The theme is Ganyu's, so the royal descent percentage must be filled in even when its
        // owner is not the current character.
        MyHomePageState s;
        s.eskilllv = 1;
        s.eburstlv = 1;
        statPass(s, 0);
        QCOMPARE_REL(s.royaldescentbeholdittotheevildef2atkpercent, 57.6);
        QCOMPARE(s.icetideresdecreasepercent, 16);
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in a .cpp file;
// without it the meta-object that Qt Test uses to find the slots would be undefined.
LUMIVANE_TEST(BaseStatsTest)
#include "basestats_test.moc"
