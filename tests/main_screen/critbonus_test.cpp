/*
 * Pins down what computeCritBonusesResistances writes into a MyHomePageState: crit rate and
 * damage, the damage, healing and shield bonuses, and the enemy's resistances with their
 * multipliers. Most tests start from neutralState, change a few fields, run the computation and
 * compare the totals, so that a wrong figure points at one term. Fields that an earlier phase
 * normally fills, such as allER and allEM, are written by hand and must be in place before the
 * call. The last three tests use whole set-ups, one of them through runBuildPass, to show that the
 * terms also add up together.
 */
#include "core/state/fieldregistry.h"
#include "core/state/state.h"
#include "core/weapon/weaponstatcontrol.h"
#include "main_screen/stats/buildpass.h"
#include "main_screen/stats/critbonus.h"
#include "storefields.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

// A set-up that adds nothing of its own: a weapon without stats or passives,
// no set effect, HP% on goblet and circlet, and the totals the base-stat phase
// would leave for a character without ER or EM.
static MyHomePageState neutralState(const QString &character)
{
    // A fresh state is not neutral: as defaultSetUp shows, it starts with Blizzard Strayer pieces
    // worth 40 points of crit rate, a crit damage circlet and a cryo goblet. These are undone
    // below one by one. A new default that adds a bonus has to be cleared here as well, or it
    // shifts the expected figures of the tests that start from this state.
    MyHomePageState s;
    s.currentcharacter = character;
    // The call puts the weapon's tables in place along with its name. Those of the plain bow are
    // empty, so the weapon adds nothing to the totals.
    weaponstatcontrol(s, u"bow");
    s.blizzard2pc = false;
    s.blizzard4pc = false;
    s.blizzardfrozen = false;
    // HP% is the main stat that feeds none of the totals compared in these tests, as the first row
    // of circletMainStat_data shows for the circlet.
    s.artifact4mainstatcat = MainStatCategory::HPpercent;
    s.artifact5mainstatcat = MainStatCategory::HPpercent;
    s.allER = 100.0;
    s.allEM = 0;
    return s;
}

static void switchOn(MyHomePageState &s, const QStringList &flags)
{
    // Comparing with Ok makes a mistyped flag fail the test instead of quietly leaving the switch
    // off. A failing QCOMPARE returns from this helper and not from the test that called it, so
    // that test may run on, but it is already marked as failed.
    for (const QString &flag : flags)
        QCOMPARE(setField(s, flag, true), FieldResult::Ok);
}

// A slot whose name ends in _data fills the table for the slot without that ending, which then
// runs once per row. The slots build their states afresh, so neither rows nor tests depend on the
// order in which they run.
class CritBonusTest : public QObject {
    Q_OBJECT
private slots:
    // Resistances in the enemy table's order: Physical, Pyro, Hydro, Dendro,
    // Electro, Anemo, Cryo, Geo.
    void resistances_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("enemy");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QList<int>>("resv");
        QTest::addColumn<QList<double>>("res");

        // Between 0 and the high range the multiplier is a straight line: 10 points of resistance
        // give 1 - 10 / 100 = 0.9.
        const QList<double> all09(8, 0.9);
        QTest::newRow("hilichurl, nothing on")
            << "ganyu" << 1 << QStringList{} << QList<int>(8, 10) << all09;
        // High resistances follow a different curve, 1 / (1 + 4r): 80 points give 1 / (1 + 3.2) =
        // 1 / 4.2, and 110 points give 1 / (1 + 4.4) = 1 / 5.4. The straight line would reach 0 at
        // 100 points and turn negative at 110.
        QTest::newRow("shielded skirmisher, nothing on")
            << "ganyu" << 25 << QStringList{} << QList<int>{80, 110, 110, 110, 110, 110, 110, 110}
            << QList<double>{1 / 4.2, 1 / 5.4, 1 / 5.4, 1 / 5.4, 1 / 5.4, 1 / 5.4, 1 / 5.4, 1 / 5.4};
        // The expected lists equal those of enemy 1 above, so a number without an entry must
        // neither fail nor read as zero resistance.
        QTest::newRow("unknown enemy reads as the first")
            << "ganyu" << 0 << QStringList{} << QList<int>(8, 10) << all09;
        // Below zero, half of the excess turns into extra damage: 10 - 40 = -30 points, so 1 +
        // 0.30 / 2 = 1.15. Physical, Dendro, Anemo and Geo are left alone by this set and keep
        // 0.9.
        QTest::newRow("viridescent venerer")
            << "ganyu" << 1 << QStringList{"vsetOn"} << QList<int>{10, -30, -30, 10, -30, 10, -30, 10}
            << QList<double>{0.9, 1.15, 1.15, 0.9, 1.15, 0.9, 1.15, 0.9};
        // The shield takes 20 points off all eight resistances, Physical included: 10 - 20 = -10,
        // and 1 + 0.10 / 2 = 1.05.
        QTest::newRow("zhongli's shield, whoever is current")
            << "hutao" << 1 << QStringList{"zhonglieOn"} << QList<int>(8, -10) << QList<double>(8, 1.05);
        // This switch cuts Cryo by 15 for whoever is current: 10 - 15 = -5, and 1 + 0.05 / 2 =
        // 1.025. It differs in this from xianglingc1On below, which has one row with its owner and
        // one without.
        QTest::newRow("ganyu c1 on another character")
            << "hutao" << 1 << QStringList{"ganyuc1On"} << QList<int>{10, 10, 10, 10, 10, 10, -5, 10}
            << QList<double>{0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 1.025, 0.9};
        QTest::newRow("xiangling c1 as xiangling")
            << "xiangling" << 1 << QStringList{"xianglingc1On"} << QList<int>{10, -5, 10, 10, 10, 10, 10, 10}
            << QList<double>{0.9, 1.025, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9};
        // The same switch as in the row before with another character, so the 15 points off Pyro
        // must be gone again.
        QTest::newRow("xiangling c1 as someone else")
            << "ganyu" << 1 << QStringList{"xianglingc1On"} << QList<int>(8, 10) << all09;
        QTest::newRow("xingqiu c2 as xingqiu")
            << "xingqiu" << 1 << QStringList{"xingqiuc2On"} << QList<int>{10, 10, -5, 10, 10, 10, 10, 10}
            << QList<double>{0.9, 0.9, 1.025, 0.9, 0.9, 0.9, 0.9, 0.9};
        // Two cuts that do not touch each other: Dendro goes 10 - 30 = -20, giving 1.1, and Geo
        // goes 10 - 20 = -10, giving 1.05.
        QTest::newRow("deepwood and geo resonance")
            << "ganyu" << 1 << QStringList{"deepwood4On", "geo2On"}
            << QList<int>{10, 10, 10, -20, 10, 10, 10, -10}
            << QList<double>{0.9, 0.9, 0.9, 1.1, 0.9, 0.9, 0.9, 1.05};
        // Icetide 25, Shenhe's burst at level 8 cuts 13.
        QTest::newRow("icetide, superconduct, shenhe burst")
            << "ganyu" << 1 << QStringList{"grimheart1On", "superconductOn", "shenheqOn"}
            << QList<int>{-68, 10, 10, 10, 10, 10, -28, 10}
            << QList<double>{1.34, 0.9, 0.9, 0.9, 0.9, 0.9, 1.14, 0.9};
        // Manual 30 on a Ruin Guard (Physical 70).
        QTest::newRow("manual debuff")
            << "ganyu" << 2 << QStringList{"manualresdebuffOn"}
            << QList<int>{40, -20, -20, -20, -20, -20, -20, -20}
            << QList<double>{0.6, 1.1, 1.1, 1.1, 1.1, 1.1, 1.1, 1.1};
        // Cryo Slime, Cryo cut by 20 + 30 + 15 + 25 + 40 + 13 = 143: still immune.
        QTest::newRow("immune with every reduction on")
            << "ganyu" << 10
            << QStringList{"zhonglieOn", "manualresdebuffOn", "ganyuc1On", "grimheart1On", "vsetOn",
                           "shenheqOn", "superconductOn", "deepwood4On", "geo2On"}
            << QList<int>{-118, -80, -80, -70, -80, -40, 856, -60}
            << QList<double>{1.59, 1.4, 1.4, 1.35, 1.4, 1.2, 0.0, 1.3};
    }
    void resistances()
    {
        QFETCH(QString, character);
        QFETCH(int, enemy);
        QFETCH(QStringList, flags);
        QFETCH(QList<int>, resv);
        QFETCH(QList<double>, res);

        MyHomePageState s = neutralState(character);
        s.enemytype = enemy;
        // These two amounts are stored for every row, but they count just with grimheart1On and
        // manualresdebuffOn. The rows without those switches show that an amount alone changes
        // nothing. With Icetide, superconduct and Shenhe's burst on, Physical goes 10 - 25 - 40 -
        // 13 = -68, while Cryo misses the 40 of superconduct and ends at -28.
        s.icetideresdecreasepercent = 25;
        s.manualresdebuff = 30;
        switchOn(s, flags);
        computeCritBonusesResistances(s);

        // Both lists repeat the element order of the expected columns. They are compared by
        // position, so a field moved here without moving the columns would be checked against
        // another element's figure.
        const QList<int> gotResv{s.enemyPhysicalresv, s.enemyPyroresv, s.enemyHydroresv,
                                 s.enemyDendroresv, s.enemyElectroresv, s.enemyAnemoresv,
                                 s.enemyCryoresv, s.enemyGeoresv};
        const QList<double> gotRes{s.enemyPhysicalres, s.enemyPyrores, s.enemyHydrores,
                                   s.enemyDendrores, s.enemyElectrores, s.enemyAnemores,
                                   s.enemyCryores, s.enemyGeores};
        // The points are compared before the multipliers, so a failure tells a wrong reduction
        // from a wrong conversion of points into a multiplier.
        QCOMPARE(gotResv, resv);
        for (int i = 0; i < res.size(); ++i)
            QCOMPARE_REL(gotRes[i], res[i]);
    }

    // Reductions past 199 points would bring 999 below the immune threshold;
    // immunity must hold anyway.
    void immunityOutlastsAnyReduction()
    {
        // The first argument is the resistance before reductions, the second the one after them.
        // Immunity is read from the first, which is why 785 and even -1 give 0 here. The third
        // call shows that an enemy without immunity still gets the extra damage below zero: 1 +
        // 0.30 / 2 = 1.15.
        QCOMPARE(resistanceMultiplier(999, 785), 0.0);
        QCOMPARE(resistanceMultiplier(999, -1), 0.0);
        QCOMPARE_REL(resistanceMultiplier(10, -30), 1.15);

        MyHomePageState s = neutralState(QStringLiteral("ganyu"));
        s.enemytype = 10; // Cryo Slime
        // The cuts on Cryo add up to 99 manual + 20 + 15 + 40 + 25 + 15 = 214 points, enough to
        // take 999 past the threshold if immunity were judged by the reduced value.
        s.manualresdebuffOn = true;
        s.manualresdebuff = 99;
        s.zhonglieOn = true;
        s.ganyuc1On = true;
        s.vsetOn = true;
        s.grimheart1On = true;
        s.icetideresdecreasepercent = 25;
        s.shenheqOn = true;
        s.shenheqlv = 10; // cuts 15
        computeCritBonusesResistances(s);
        // The points are still reduced, to 785. Immunity shows in the multiplier, not in the
        // stored resistance.
        QCOMPARE(s.enemyCryoresv, 999 - 214);
        QCOMPARE(s.enemyCryores, 0.0);
    }

    void critRate_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("weapon");
        QTest::addColumn<int>("refinement");
        QTest::addColumn<int>("circlet");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<double>("allCR");
        QTest::addColumn<double>("burstCR");

        // The circlet column is declared as int, and QTest checks the type of a streamed value
        // against its column, so the constants are turned into int first, here and in the rows
        // below.
        const int hp = MainStatCategory::HPpercent;
        // The base of 5 less 100 gives -95: the total is a plain sum and is not held at 0.
        QTest::newRow("kokomi cannot crit") << "kokomi" << "bow" << 1 << hp << QStringList{} << -95.0 << 0.0;
        // There is no upper limit either: 5 + 31.1 from the circlet + 100 from the switch = 136.1.
        QTest::newRow("hu tao c6 with a crit circlet passes 100")
            << "hutao" << "bow" << 1 << int(MainStatCategory::CircletCR) << QStringList{"hutaoc6On"}
            << 136.1 << 0.0;
        QTest::newRow("crit damage circlet adds no rate")
            << "ganyu" << "bow" << 1 << int(MainStatCategory::CircletCD) << QStringList{} << 5.0 << 0.0;
        // The switch is worth 20 points for Ganyu. The next row sets it for Ayaka, where the rate
        // has to stay at the base of 5.
        QTest::newRow("undivided heart as ganyu")
            << "ganyu" << "bow" << 1 << hp << QStringList{"undividedheartOn"} << 25.0 << 0.0;
        QTest::newRow("undivided heart as someone else")
            << "ayaka" << "bow" << 1 << hp << QStringList{"undividedheartOn"} << 5.0 << 0.0;
        // The sum is 5 base, 40 from four Blizzard pieces against a frozen enemy and 15 from the
        // resonance. The flag blizzard4pc has to be named because neutralState cleared it.
        QTest::newRow("blizzard frozen and cryo resonance")
            << "ayaka" << "bow" << 1 << hp << QStringList{"blizzard4pc", "blizzardfrozen", "cryo2On"}
            << 60.0 << 0.0;
        // Xiao's own rate at level 90 is 24.2, and refinement 5 adds 16. The weapon is still the
        // plain bow, so the passive follows its switch and not the weapon's name.
        QTest::newRow("skyward spine r5") << "xiao" << "bow" << 5 << hp
                                          << QStringList{"skywardspinepassive1On"} << 40.2 << 0.0;
        // The weapon gives its 6 points to the burst alone, so allCR must stay at 5. A rate meant
        // for one kind of attack must not leak into the common total.
        QTest::newRow("the catch keeps its burst rate apart")
            << "xiangling" << "catch" << 1 << hp << QStringList{} << 5.0 << 6.0;
        QTest::newRow("the catch r5") << "xiangling" << "catch" << 5 << hp << QStringList{} << 5.0 << 12.0;
    }
    void critRate()
    {
        QFETCH(QString, character);
        QFETCH(QString, weapon);
        QFETCH(int, refinement);
        QFETCH(int, circlet);
        QFETCH(QStringList, flags);
        QFETCH(double, allCR);
        QFETCH(double, burstCR);

        MyHomePageState s = neutralState(character);
        s.level = 90;
        // This replaces the bow that neutralState put on, together with its tables. Refinement and
        // circlet are written afterwards, so the row's own values are the ones the computation
        // reads.
        weaponstatcontrol(s, weapon);
        s.weaponref = refinement;
        s.artifact5mainstatcat = circlet;
        switchOn(s, flags);
        computeCritBonusesResistances(s);
        QCOMPARE_REL(s.allCR, allCR);
        QCOMPARE_REL(s.burstCR, burstCR);
    }

    // The circlet's main stat lands in exactly one of crit rate, crit damage
    // and healing, by its choice.
    void circletMainStat_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<double>("bonusCR");
        QTest::addColumn<double>("bonusCD");
        QTest::addColumn<double>("bonushealing");
        // The figures in these rows belong to a five-star piece at level 20, which is what the
        // state starts with: 31.1 for crit rate, twice that, 62.2, for crit damage, and 35.9 for
        // healing.
        QTest::newRow("HP%") << int(MainStatCategory::HPpercent) << 0.0 << 0.0 << 0.0;
        QTest::newRow("crit rate") << int(MainStatCategory::CircletCR) << 31.1 << 0.0 << 0.0;
        QTest::newRow("crit damage") << int(MainStatCategory::CircletCD) << 0.0 << 62.2 << 0.0;
        QTest::newRow("healing") << int(MainStatCategory::CircletHB) << 0.0 << 0.0 << 35.9;
    }
    void circletMainStat()
    {
        QFETCH(int, choice);
        QFETCH(double, bonusCR);
        QFETCH(double, bonusCD);
        QFETCH(double, bonushealing);
        MyHomePageState s = neutralState(QStringLiteral("ganyu"));
        s.artifact5mainstatcat = choice;
        computeCritBonusesResistances(s);
        // All three totals are compared in each row, so a main stat that is counted twice or lands
        // in the wrong total fails as well as a missing one.
        QCOMPARE_REL(s.bonusCR, bonusCR);
        QCOMPARE_REL(s.bonusCD, bonusCD);
        QCOMPARE_REL(s.bonushealing, bonushealing);
    }

    void caps_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("emblem");
        QTest::addColumn<double>("allER");
        QTest::addColumn<int>("allEM");
        QTest::addColumn<double>("charged");
        QTest::addColumn<double>("burst");
        // The set turns a quarter of ER into burst damage: 200 gives 50, 299 gives 74.75, and 300
        // gives 75, the most it may add. Raiden and Ganyu follow the same rule, because it belongs
        // to the set and not to a character.
        QTest::newRow("emblem at 300 ER") << "raiden" << true << 300.0 << 0 << 0.0 << 75.0;
        QTest::newRow("emblem at 200 ER") << "ganyu" << true << 200.0 << 0 << 0.0 << 50.0;
        QTest::newRow("emblem just below its cap") << "ganyu" << true << 299.0 << 0 << 0.0 << 74.75;
        // Tighnari gets 0.06 per point of EM. At 500 that is 30, while 1200 would give 72 and is
        // held at 60. Charged and burst damage receive the same amount.
        QTest::newRow("tighnari at 1200 EM") << "tighnari" << false << 100.0 << 1200 << 60.0 << 60.0;
        QTest::newRow("tighnari at 500 EM") << "tighnari" << false << 100.0 << 500 << 30.0 << 30.0;
        // Yae has the same 1200 EM and gets nothing in these two totals. Her own bonus from EM
        // goes to the skill, as a row of characterSwitches_data shows.
        QTest::newRow("EM bonus is tighnari's own") << "yae" << false << 100.0 << 1200 << 0.0 << 0.0;
    }
    void caps()
    {
        QFETCH(QString, character);
        QFETCH(bool, emblem);
        QFETCH(double, allER);
        QFETCH(int, allEM);
        QFETCH(double, charged);
        QFETCH(double, burst);
        MyHomePageState s = neutralState(character);
        s.tsuba4pc = emblem;
        // ER and EM are inputs of the computation. The phase that sums them does not run in this
        // test, so the row's figures are written straight into the totals.
        s.allER = allER;
        s.allEM = allEM;
        s.transcendenceburstbuff = 0.0; // keep Raiden's own burst bonus out of the sum
        computeCritBonusesResistances(s);
        QCOMPARE_REL(s.bonusChargedATKDMGpercent, charged);
        QCOMPARE_REL(s.bonusBurstDMGpercent, burst);
    }

    // Amos' Bow r1: 12 flat on normal and charged, 8 per flight stack; the
    // bloom hit counts three stacks more, at most five.
    void amosBloom_data()
    {
        QTest::addColumn<bool>("stacksOn");
        QTest::addColumn<int>("stacks");
        QTest::addColumn<double>("charged");
        QTest::addColumn<double>("bloom");
        // One stack gives 12 + 8 = 20 on normal and charged attacks. The bloom counts four stacks,
        // 12 + 4 x 8 = 44.
        QTest::newRow("1 stack") << true << 1 << 20.0 << 44.0;
        QTest::newRow("2 stacks") << true << 2 << 28.0 << 52.0;
        // The bloom would count 4 + 3 = 7 stacks and is held at five, 12 + 5 x 8 = 52. The charged
        // total is not affected by this limit and uses its 4 stacks, 12 + 4 x 8 = 44.
        QTest::newRow("4 stacks") << true << 4 << 44.0 << 52.0;
        // With the stack switch off, the 4 stored stacks count for nothing. The bloom does not get
        // its three extra stacks either, so both totals fall back to the flat 12.
        QTest::newRow("stacks off") << false << 4 << 12.0 << 12.0;
    }
    void amosBloom()
    {
        QFETCH(bool, stacksOn);
        QFETCH(int, stacks);
        QFETCH(double, charged);
        QFETCH(double, bloom);
        MyHomePageState s = neutralState(QStringLiteral("ganyu"));
        weaponstatcontrol(s, u"amos");
        s.amospassive2On = stacksOn;
        s.amosstack = stacks;
        computeCritBonusesResistances(s);
        // Normal and charged attacks share one column because the flat part and the stacks feed
        // both by the same amount. The bloom has a total of its own.
        QCOMPARE_REL(s.bonusNormalATKDMGpercent, charged);
        QCOMPARE_REL(s.bonusChargedATKDMGpercent, charged);
        QCOMPARE_REL(s.bloomBonusChargedATKDMGpercent, bloom);
    }

    // Some character switches count whoever is current, others only for
    // their own character.
    void characterSwitches_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QStringList>("flags");
        // The column holds the name of the total to read, which lets one table check bonuses that
        // end up in different fields.
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("expected");
        QTest::newRow("ganyu's passive for anyone")
            << "hutao" << QStringList{"harmonybetweenheavenandearthOn"} << "bonusCryoDMGpercent" << 20.0;
        // The rows for Eula and for someone else belong together: the first shows that the switch
        // works, the second that it is tied to her. A row with 0 alone would also pass if the
        // switch did nothing at all.
        QTest::newRow("eula c1 as eula")
            << "eula" << QStringList{"eulac1On"} << "bonusPhysicalDMGpercent" << 30.0;
        QTest::newRow("eula c1 as someone else")
            << "ganyu" << QStringList{"eulac1On"} << "bonusPhysicalDMGpercent" << 0.0;
        QTest::newRow("hu tao low hp as someone else")
            << "xiangling" << QStringList{"lowhpOn"} << "bonusPyroDMGpercent" << 0.0;
        // Ganyu's burst costs 40, Raiden's skill level 9 gives 0.3 per point.
        QTest::newRow("raiden's skill on ganyu")
            << "ganyu" << QStringList{"raideneOn"} << "bonusBurstDMGpercent" << 12.0;
        // The rate of 0.3 applies to the cost of the current character's burst: 40 x 0.3 = 12 for
        // Ganyu above, and 90 x 0.3 = 27 here.
        QTest::newRow("raiden's skill on herself")
            << "raiden" << QStringList{"raideneOn"} << "bonusBurstDMGpercent" << 27.0;
        // Raiden gets 0.4 per point of ER above 100, without any switch: (160 - 100) x 0.4 = 24.
        QTest::newRow("raiden's electro from ER")
            << "raiden" << QStringList{} << "bonusElectroDMGpercent" << 24.0;
        // Yae's skill gets 0.15 per point of EM, again without a switch: 200 x 0.15 = 30.
        QTest::newRow("yae's skill from EM") << "yae" << QStringList{} << "bonusSkillDMGpercent" << 30.0;
        // 24 is what Raiden already has from her ER in the row above, so the expected figure means
        // that yaec4On adds nothing for her.
        QTest::newRow("yae c4 as someone else")
            << "raiden" << QStringList{"yaec4On"} << "bonusElectroDMGpercent" << 24.0;
        // One switch feeds two totals. The plunge bonus takes over the 50 that characterSwitches()
        // places in baneofallevilbonusdmgpercent, and the next row expects 25 in the general
        // bonus.
        QTest::newRow("xiao's burst on plunges")
            << "xiao" << QStringList{"baneofallevilOn"} << "bonusPlungeATKDMGpercent" << 50.0;
        QTest::newRow("xiao's passive with the burst")
            << "xiao" << QStringList{"baneofallevilOn"} << "bonusDMGpercent" << 25.0;
        QTest::newRow("xiao's burst as someone else")
            << "ganyu" << QStringList{"baneofallevilOn"} << "bonusPlungeATKDMGpercent" << 0.0;
        // The stack count is left at its default. The 5 here equals the figure for one stack in
        // terms_data, where the count is set by the row.
        QTest::newRow("zhongli's shield strength")
            << "zhongli" << QStringList{"zhonglieOn"} << "bonusshieldstrength" << 5.0;
        QTest::newRow("zhongli's shield strength as someone else")
            << "ganyu" << QStringList{"zhonglieOn"} << "bonusshieldstrength" << 0.0;
        QTest::newRow("kokomi heals more") << "kokomi" << QStringList{} << "bonushealing" << 25.0;
        // Both gladiator rows carry the plain bow from neutralState and differ in the character
        // alone. The 35 for Hu Tao therefore shows that the set goes by the character's weapon
        // kind and not by the weapon that is stored.
        QTest::newRow("gladiator on a bow")
            << "ganyu" << QStringList{"gladiator4pc"} << "bonusNormalATKDMGpercent" << 0.0;
        QTest::newRow("gladiator on a polearm")
            << "hutao" << QStringList{"gladiator4pc"} << "bonusNormalATKDMGpercent" << 35.0;
        // The emblem raises the current character's own element, Cryo for Ayaka, and the next row
        // holds Pyro at 0. The 28 is the figure terms_data gives for three stacks at refinement 1.
        QTest::newRow("mistsplitter emblem on own element")
            << "ayaka" << QStringList{"mistsplitterpassive2On"} << "bonusCryoDMGpercent" << 28.0;
        QTest::newRow("mistsplitter emblem on another element")
            << "ayaka" << QStringList{"mistsplitterpassive2On"} << "bonusPyroDMGpercent" << 0.0;
        QTest::newRow("kazuha on pyro") << "ganyu" << QStringList{"kazuhatOn"} << "bonusPyroDMGpercent" << 32.0;
        QTest::newRow("kazuha not on anemo")
            << "ganyu" << QStringList{"kazuhatOn"} << "bonusAnemoDMGpercent" << 0.0;
    }
    void characterSwitches()
    {
        QFETCH(QString, character);
        QFETCH(QStringList, flags);
        QFETCH(QString, field);
        QFETCH(double, expected);
        MyHomePageState s = neutralState(character);
        // What the base-stat phase would have written.
        s.allER = 160.0;
        // The rows count on these round figures: another EM moves Yae's 30, and another ER moves
        // Raiden's 24, so the table has to follow any change here.
        s.allEM = 200;
        s.transcendenceburstbuff = 0.3;
        s.baneofallevilbonusdmgpercent = 50.0;
        switchOn(s, flags);
        computeCritBonusesResistances(s);
        // The result may hold no value when the name cannot be read as a double, so it is checked
        // before it is dereferenced.
        const auto got = getField<double>(s, field);
        QVERIFY(got);
        QCOMPARE_REL(*got, expected);
    }

    // One row per term, its figure worked out from the rule: at refinement 1
    // and 5 and at each stack boundary, on every total it feeds. The panels
    // repeat these expressions, so their sums cannot stand in for the figure.
    // "weapon" sets the name only: the bow's empty tables keep every other
    // weapon value at 0.
    void terms_data()
    {
        // A row carries its inputs and its expected totals as maps from field name to value, so
        // each one lists just the fields that matter to its term.
        QTest::addColumn<QString>("character");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QVariantMap>("expected");

        // Short names for the fields that hold the totals. As plain strings they are not checked
        // by the compiler; a wrong one fails in terms(), when getField finds no value for it.
        const QString cr = "bonusCR", cd = "bonusCD", shield = "bonusshieldstrength", heal = "bonushealing",
                      incoming = "incomingbonushealing", normal = "bonusNormalATKDMGpercent",
                      charged = "bonusChargedATKDMGpercent", plunge = "bonusPlungeATKDMGpercent",
                      skill = "bonusSkillDMGpercent", burst = "bonusBurstDMGpercent", dmg = "bonusDMGpercent",
                      bloom = "bloomBonusChargedATKDMGpercent", physical = "bonusPhysicalDMGpercent",
                      pyro = "bonusPyroDMGpercent", hydro = "bonusHydroDMGpercent", cryo = "bonusCryoDMGpercent",
                      electro = "bonusElectroDMGpercent", anemo = "bonusAnemoDMGpercent",
                      geo = "bonusGeoDMGpercent", dendro = "bonusDendroDMGpercent";
        using M = QVariantMap;
        auto row = [](const char *name, const QString &character, const M &settings, const M &expected) {
            QTest::newRow(name) << character << settings << expected;
        };

        // Crit, shield and healing.
        row("skyward blade r1", "ganyu", {{"skywardbladepassive1On", true}, {"weaponref", 1}}, {{cr, 4.0}});
        // Refinement 5 doubles the figure of refinement 1 here, as it does for many weapons below.
        // The rows for blade, spine and harp go by a switch, so they work although the weapon is
        // still the plain bow.
        row("skyward blade r5", "ganyu", {{"skywardbladepassive1On", true}, {"weaponref", 5}}, {{cr, 8.0}});
        row("skyward spine r1", "ganyu", {{"skywardspinepassive1On", true}, {"weaponref", 1}}, {{cr, 8.0}});
        row("skyward spine r5", "ganyu", {{"skywardspinepassive1On", true}, {"weaponref", 5}}, {{cr, 16.0}});
        row("skyward harp r1", "ganyu", {{"skywardharppassiveOn", true}, {"weaponref", 1}}, {{cd, 20.0}, {cr, 0.0}});
        row("skyward harp r5", "ganyu", {{"skywardharppassiveOn", true}, {"weaponref", 5}}, {{cd, 40.0}});
        // Here the weapon's name alone brings the bonus. No switch is set, unlike in the rows
        // above.
        row("vortex r1", "ganyu", {{"weapon", "vortex"}, {"weaponref", 1}}, {{shield, 20.0}});
        row("vortex r5", "ganyu", {{"weapon", "vortex"}, {"weaponref", 5}}, {{shield, 40.0}});
        row("tenacity 4-piece", "ganyu", {{"tenacity4pc", true}}, {{shield, 30.0}});
        row("bolide 2-piece", "ganyu", {{"bolide2pc", true}}, {{shield, 35.0}});
        // The bonus is 5 per stack, so five stacks in the next row give 25.
        row("resonant waves, 1 stack", "zhongli", {{"zhonglieOn", true}, {"resonantwavesstack", 1}}, {{shield, 5.0}});
        row("resonant waves, 5 stacks", "zhongli", {{"zhonglieOn", true}, {"resonantwavesstack", 5}},
            {{shield, 25.0}});
        row("moonglow r1", "ganyu", {{"weapon", "moonglow"}, {"weaponref", 1}}, {{heal, 10.0}});
        row("moonglow r5", "ganyu", {{"weapon", "moonglow"}, {"weaponref", 5}}, {{heal, 20.0}});
        // Healing given and healing received are separate totals. This set feeds the first and
        // must leave the second at 0, while the two halves of the maiden set feed one each, 15 and
        // 20.
        row("ocean-hued 2-piece", "ganyu", {{"oceanhued2pc", true}}, {{heal, 15.0}, {incoming, 0.0}});
        row("maiden 2- and 4-piece", "ganyu", {{"maiden2pc", true}, {"maiden4pc", true}},
            {{heal, 15.0}, {incoming, 20.0}});

        // Attack kinds.
        row("amos r5, 1 stack", "ganyu",
            {{"amospassive1On", true}, {"amospassive2On", true}, {"amosstack", 1}, {"weaponref", 5}},
            {{normal, 40.0}, {charged, 40.0}, {bloom, 88.0}});
        // At refinement 5 the flat part is 24 and a stack is worth 16, so five stacks give 24 + 5
        // x 16 = 104. The bloom is already at its limit of five and ends at the same figure. With
        // one stack, in the row above, it counts four and reaches 24 + 4 x 16 = 88.
        row("amos r5, 5 stacks", "ganyu",
            {{"amospassive1On", true}, {"amospassive2On", true}, {"amosstack", 5}, {"weaponref", 5}},
            {{normal, 104.0}, {charged, 104.0}, {bloom, 104.0}});
        // The normal bonus doubles with refinement, but the loss of 10 on charged attacks is the
        // same at refinement 1 and 5.
        row("rust r1", "ganyu", {{"rustpassiveOn", true}, {"weaponref", 1}}, {{normal, 40.0}, {charged, -10.0}});
        row("rust r5", "ganyu", {{"rustpassiveOn", true}, {"weaponref", 5}}, {{normal, 80.0}, {charged, -10.0}});
        row("shime 4-piece", "ganyu", {{"reminiscenceofshime4pc", true}},
            {{normal, 50.0}, {charged, 50.0}, {plunge, 50.0}});
        row("ayaka's passive", "ganyu", {{"amatsumikunitsumiOn", true}}, {{normal, 30.0}, {charged, 30.0}});
        const M pulse{{"thunderingpulsepassive2On", true}};
        // Takes the base map by value, so the shared map stays unchanged for the rows that follow.
        // A key in the second map replaces the same key in the first.
        auto with = [](M m, const M &more) {
            for (auto it = more.cbegin(); it != more.cend(); ++it)
                m.insert(it.key(), it.value());
            return m;
        };
        row("thunder seal 1, r1", "ganyu", with(pulse, {{"thunderingpulsestack", 1}, {"weaponref", 1}}),
            {{normal, 12.0}});
        row("thunder seal 1, r5", "ganyu", with(pulse, {{"thunderingpulsestack", 1}, {"weaponref", 5}}),
            {{normal, 24.0}});
        row("thunder seal 2, r1", "ganyu", with(pulse, {{"thunderingpulsestack", 2}, {"weaponref", 1}}),
            {{normal, 24.0}});
        row("thunder seal 2, r5", "ganyu", with(pulse, {{"thunderingpulsestack", 2}, {"weaponref", 5}}),
            {{normal, 48.0}});
        // The third seal is worth more than the first two: the steps are 12, 24 and 40.
        // Multiplying 12 by the stacks would give 36, which is why each count has its own row.
        // Refinement 5 doubles the steps to 24, 48 and 80.
        row("thunder seal 3, r1", "ganyu", with(pulse, {{"thunderingpulsestack", 3}, {"weaponref", 1}}),
            {{normal, 40.0}});
        row("thunder seal 3, r5", "ganyu", with(pulse, {{"thunderingpulsestack", 3}, {"weaponref", 5}}),
            {{normal, 80.0}, {charged, 0.0}});
        row("black sword r1", "ganyu", {{"theblackswordpassiveOn", true}, {"weaponref", 1}},
            {{normal, 20.0}, {charged, 20.0}});
        row("black sword r5", "ganyu", {{"theblackswordpassiveOn", true}, {"weaponref", 5}},
            {{normal, 40.0}, {charged, 40.0}});
        // Hold and press help different attacks: normal, charged and plunge here, skill and burst
        // in the next row. The zeros make sure that neither switch reaches into the other's group.
        row("shenhe's hold", "ganyu", {{"shenheeholdOn", true}},
            {{normal, 15.0}, {charged, 15.0}, {plunge, 15.0}, {skill, 0.0}});
        row("shenhe's press", "ganyu", {{"shenheepressOn", true}}, {{skill, 15.0}, {burst, 15.0}, {normal, 0.0}});
        row("yun jin c2", "ganyu", {{"yunjinc2On", true}}, {{normal, 15.0}, {charged, 0.0}});
        row("bolide 4-piece", "ganyu", {{"bolide4pc", true}}, {{normal, 40.0}, {charged, 40.0}});
        row("heart of depth 4-piece", "ganyu", {{"heartofdepth4pc", true}}, {{normal, 30.0}, {charged, 30.0}});
        // The energy switch is set even where it is off, so the row does not hang on its default.
        // Full energy doubles both bonuses, 16 to 32 and 12 to 24, and refinement 5 doubles them
        // once more to 64 and 48.
        row("hamayumi r1", "ganyu", {{"weapon", "hamayumi"}, {"weaponref", 1}, {"hamayumifullenergyOn", false}},
            {{normal, 16.0}, {charged, 12.0}});
        row("hamayumi r1, full energy", "ganyu",
            {{"weapon", "hamayumi"}, {"weaponref", 1}, {"hamayumifullenergyOn", true}},
            {{normal, 32.0}, {charged, 24.0}});
        row("hamayumi r5, full energy", "ganyu",
            {{"weapon", "hamayumi"}, {"weaponref", 5}, {"hamayumifullenergyOn", true}},
            {{normal, 64.0}, {charged, 48.0}});
        row("white tassel r1", "ganyu", {{"weapon", "whitetassel"}, {"weaponref", 1}}, {{normal, 24.0}});
        row("white tassel r5", "ganyu", {{"weapon", "whitetassel"}, {"weaponref", 5}}, {{normal, 48.0}});
        row("haran r1, 1 stack", "ganyu", {{"weapon", "haran"}, {"haranstack", 1}, {"weaponref", 1}},
            {{normal, 20.0}, {cryo, 12.0}, {physical, 0.0}});
        // Stacks multiply the normal bonus, 2 x 40 = 80, but not the elemental one. That depends
        // on refinement alone and is 24 at refinement 5, however many of the two stacks are up.
        row("haran r5, 2 stacks", "ganyu", {{"weapon", "haran"}, {"haranstack", 2}, {"weaponref", 5}},
            {{normal, 80.0}, {pyro, 24.0}, {dendro, 24.0}});
        // The buff's own refinement, not the weapon's.
        row("freedom-sworn r1", "ganyu", {{"freedomswornbuffOn", true}, {"freedomswornref", 1}, {"weaponref", 5}},
            {{normal, 16.0}, {charged, 16.0}, {plunge, 16.0}});
        // The two refinements differ in both rows so that a mix-up shows. If weaponref were read,
        // the row above would give 32 instead of 16.
        row("freedom-sworn r5", "ganyu", {{"freedomswornbuffOn", true}, {"freedomswornref", 5}, {"weaponref", 3}},
            {{normal, 32.0}, {charged, 32.0}, {plunge, 32.0}});
        row("ayaka c6", "ganyu", {{"ayakac6On", true}}, {{charged, 298.0}, {normal, 0.0}});
        row("troupe 4-piece", "ganyu", {{"troupe4pc", true}}, {{charged, 35.0}, {normal, 0.0}});
        row("polar star r1", "ganyu", {{"weapon", "polarstar"}, {"weaponref", 1}}, {{skill, 12.0}, {burst, 12.0}});
        row("polar star r5", "ganyu", {{"weapon", "polarstar"}, {"weaponref", 5}}, {{skill, 24.0}, {burst, 24.0}});
        row("kagura r1, 1 stack", "ganyu", {{"weapon", "kagura"}, {"kagurastack", 1}, {"weaponref", 1}},
            {{skill, 12.0}, {dmg, 0.0}});
        row("kagura r5, 2 stacks", "ganyu", {{"weapon", "kagura"}, {"kagurastack", 2}, {"weaponref", 5}},
            {{skill, 48.0}, {dmg, 0.0}});
        // The general bonus arrives with the third stack: the skill gets 3 x 12 = 36, and 12 more
        // go to the general total. The rows with one and two stacks hold that total at 0.
        row("kagura r1, 3 stacks", "ganyu", {{"weapon", "kagura"}, {"kagurastack", 3}, {"weaponref", 1}},
            {{skill, 36.0}, {dmg, 12.0}});
        row("kagura r5, 3 stacks", "ganyu", {{"weapon", "kagura"}, {"kagurastack", 3}, {"weaponref", 5}},
            {{skill, 72.0}, {dmg, 24.0}});
        row("stringless r1", "ganyu", {{"weapon", "thestringless"}, {"weaponref", 1}}, {{skill, 24.0}, {burst, 24.0}});
        row("stringless r5", "ganyu", {{"weapon", "thestringless"}, {"weaponref", 5}}, {{skill, 48.0}, {burst, 48.0}});
        row("noblesse 2-piece", "ganyu", {{"royal2pc", true}}, {{burst, 20.0}});
        // This is the weapon's burst damage. Its crit rate for the burst is a separate total and
        // is checked in critRate_data.
        row("the catch r1", "ganyu", {{"weapon", "catch"}, {"weaponref", 1}}, {{burst, 16.0}});
        row("the catch r5", "ganyu", {{"weapon", "catch"}, {"weaponref", 5}}, {{burst, 32.0}});
        row("sea-lord r1", "ganyu", {{"weapon", "sealord"}, {"weaponref", 1}}, {{burst, 12.0}});
        row("sea-lord r5", "ganyu", {{"weapon", "sealord"}, {"weaponref", 5}}, {{burst, 24.0}});

        // The general bonus.
        // Raiden's skill level (9 by default) apart from Mona's.
        row("mona's burst at level 9", "ganyu", {{"monaqOn", true}, {"monaqlv", 9}, {"raidenelv", 4}}, {{dmg, 58.0}});
        row("thundersoother 4-piece", "ganyu", {{"thundersoother4pc", true}}, {{dmg, 35.0}});
        row("jade spear full stacks r1", "ganyu", {{"primordialjadewingedspearpassive2On", true}, {"weaponref", 1}},
            {{dmg, 12.0}});
        row("jade spear full stacks r5", "ganyu", {{"primordialjadewingedspearpassive2On", true}, {"weaponref", 5}},
            {{dmg, 24.0}});
        row("dragon's bane r1", "ganyu", {{"dragonsbanepassiveOn", true}, {"weaponref", 1}}, {{dmg, 20.0}});
        // An exception to the doubling: each refinement step adds 4, so refinement 5 gives 20 + 4
        // x 4 = 36 and not 40.
        row("dragon's bane r5", "ganyu", {{"dragonsbanepassiveOn", true}, {"weaponref", 5}}, {{dmg, 36.0}});
        row("skyward pride r1", "ganyu", {{"weapon", "skywardpride"}, {"weaponref", 1}}, {{dmg, 8.0}});
        row("skyward pride r5", "ganyu", {{"weapon", "skywardpride"}, {"weaponref", 5}}, {{dmg, 16.0}});
        row("lost prayer r1, 1 stack", "ganyu", {{"weapon", "lostprayer"}, {"lostprayerstack", 1}, {"weaponref", 1}},
            {{dmg, 8.0}});
        // Stacks and refinement multiply each other: a stack is worth 16 at refinement 5, so four
        // give 64.
        row("lost prayer r5, 4 stacks", "ganyu", {{"weapon", "lostprayer"}, {"lostprayerstack", 4}, {"weaponref", 5}},
            {{dmg, 64.0}});
        row("skyward atlas r1", "ganyu", {{"weapon", "skywardatlas"}, {"weaponref", 1}}, {{dmg, 12.0}});
        row("skyward atlas r5", "ganyu", {{"weapon", "skywardatlas"}, {"weaponref", 5}}, {{dmg, 24.0}});
        // Stacks and refinement apart, so reading one for the other shows.
        row("serpent spine r1, 5 stacks", "ganyu", {{"weapon", "serpent"}, {"serpentstack", 5}, {"weaponref", 1}},
            {{dmg, 30.0}});
        // One stack at refinement 5 is worth 10, five stacks at refinement 1 give 5 x 6 = 30. With
        // the two fields swapped, this row would give 30 and the one above 10.
        row("serpent spine r5, 1 stack", "ganyu", {{"weapon", "serpent"}, {"serpentstack", 1}, {"weaponref", 5}},
            {{dmg, 10.0}});
        row("widsith dmg song r1", "ganyu", {{"weapon", "widsith"}, {"widsithbuff", 2}, {"weaponref", 1}},
            {{dmg, 30.0}});
        row("widsith dmg song r5", "ganyu", {{"weapon", "widsith"}, {"widsithbuff", 2}, {"weaponref", 5}},
            {{dmg, 78.0}});
        // The number in widsithbuff chooses the song. 2 feeds the general damage bonus, while 1
        // has to leave it at 0, even at refinement 5.
        row("widsith atk song", "ganyu", {{"weapon", "widsith"}, {"widsithbuff", 1}, {"weaponref", 5}}, {{dmg, 0.0}});
        row("aqua r1", "ganyu", {{"weapon", "aqua"}, {"weaponref", 1}}, {{dmg, 20.0}});
        row("aqua r5", "ganyu", {{"weapon", "aqua"}, {"weaponref", 5}}, {{dmg, 40.0}});

        // Elements.
        row("mistsplitter's edge r1", "ganyu", {{"mistsplitterpassive1On", true}, {"weaponref", 1}},
            {{pyro, 12.0}, {dendro, 12.0}, {physical, 0.0}});
        // The two rows check different elements, Pyro and Dendro above, Hydro and Geo here, so
        // four of the seven are covered between them. Physical must stay at 0 in both.
        row("mistsplitter's edge r5", "ganyu", {{"mistsplitterpassive1On", true}, {"weaponref", 5}},
            {{hydro, 24.0}, {geo, 24.0}, {physical, 0.0}});
        const M emblem{{"mistsplitterpassive2On", true}};
        // Ayaka is current because this part goes to the character's own element. For her that is
        // Cryo, and Pyro has to stay at 0.
        row("emblem 1 stack, r1", "ayaka", with(emblem, {{"mistsplitterstack", 1}, {"weaponref", 1}}),
            {{cryo, 8.0}, {pyro, 0.0}});
        row("emblem 1 stack, r5", "ayaka", with(emblem, {{"mistsplitterstack", 1}, {"weaponref", 5}}),
            {{cryo, 16.0}});
        row("emblem 2 stacks, r1", "ayaka", with(emblem, {{"mistsplitterstack", 2}, {"weaponref", 1}}),
            {{cryo, 16.0}});
        row("emblem 2 stacks, r5", "ayaka", with(emblem, {{"mistsplitterstack", 2}, {"weaponref", 5}}),
            {{cryo, 32.0}});
        // As with the seals, the last stack is worth more: 8, 16, then 28, where 3 x 8 would give
        // 24. Refinement 5 doubles this to 56.
        row("emblem 3 stacks, r1", "ayaka", with(emblem, {{"mistsplitterstack", 3}, {"weaponref", 1}}),
            {{cryo, 28.0}});
        row("emblem 3 stacks, r5", "ayaka", with(emblem, {{"mistsplitterstack", 3}, {"weaponref", 5}}),
            {{cryo, 56.0}, {electro, 0.0}});
        row("hunter's path r1", "ganyu", {{"weapon", "hunter"}, {"weaponref", 1}},
            {{anemo, 12.0}, {electro, 12.0}, {physical, 0.0}});
        row("hunter's path r5", "ganyu", {{"weapon", "hunter"}, {"weaponref", 5}},
            {{cryo, 24.0}, {pyro, 24.0}, {physical, 0.0}});
        // Two stacks are stored while the four-piece switch is off. They must not count, so the 25
        // of the two pieces is all there is.
        row("pale flame 2-piece alone", "ganyu", {{"pale2pc", true}, {"pale4pc", false}, {"pale4pcstack", 2}},
            {{physical, 25.0}});
        // One stack adds nothing. The four-piece bonus starts at two stacks, which bring the 25 to
        // 50 in the next row.
        row("pale flame 4-piece, 1 stack", "ganyu", {{"pale2pc", true}, {"pale4pc", true}, {"pale4pcstack", 1}},
            {{physical, 25.0}});
        row("pale flame 4-piece, 2 stacks", "ganyu", {{"pale2pc", true}, {"pale4pc", true}, {"pale4pcstack", 2}},
            {{physical, 50.0}});
        row("bloodstained 2-piece", "ganyu", {{"blood2pc", true}}, {{physical, 25.0}});
        // Three stacks are stored without the four-piece switch, so the total stays at the 15 of
        // the two pieces.
        row("witch 2-piece alone", "ganyu", {{"witch2pc", true}, {"witch4pc", false}, {"witch4pcstack", 3}},
            {{pyro, 15.0}});
        const M witch{{"witch2pc", true}, {"witch4pc", true}};
        // A stack adds half of the two-piece bonus, 7.5, which gives 15, 22.5, 30 and 37.5 for
        // zero to three stacks. At zero, four pieces are worth no more than two.
        row("witch 4-piece, 0 stacks", "ganyu", with(witch, {{"witch4pcstack", 0}}), {{pyro, 15.0}});
        row("witch 4-piece, 1 stack", "ganyu", with(witch, {{"witch4pcstack", 1}}), {{pyro, 22.5}});
        row("witch 4-piece, 2 stacks", "ganyu", with(witch, {{"witch4pcstack", 2}}), {{pyro, 30.0}});
        row("witch 4-piece, 3 stacks", "ganyu", with(witch, {{"witch4pcstack", 3}}), {{pyro, 37.5}});
        // The passive gives 2 per stack: 7 x 2 = 14.
        row("yoimiya's passive, 7 stacks", "yoimiya", {{"tricksofthetroublemakerstack", 7}}, {{pyro, 14.0}});
        row("yoimiya's burst", "yoimiya", {{"aprocessionofbonfiresOn", true}}, {{pyro, 25.0}});
        row("xiangling c6", "xiangling", {{"xianglingc6On", true}}, {{pyro, 15.0}});
        row("heart of depth 2-piece", "ganyu", {{"heartofdepth2pc", true}}, {{hydro, 15.0}});
        row("xingqiu's rain swords", "xingqiu", {{"bladesamidstraindropsOn", true}}, {{hydro, 20.0}});
        // At level 1 Kokomi has no Hydro bonus from ascending yet, so the total is the 40 of the
        // switch alone. Tighnari's Dendro row at the end of the table sets the level for the same
        // reason.
        row("kokomi c6", "kokomi", {{"kokomic6On", true}, {"level", 1}}, {{hydro, 40.0}});
        row("ayaka's blessing", "ganyu", {{"kantensenmyoublessingOn", true}}, {{cryo, 18.0}});
        // The burst raises Cryo damage but not Physical, although it lowers the enemy's resistance
        // to both, as a row of resistances_data shows.
        row("shenhe's burst", "ganyu", {{"shenheqOn", true}}, {{cryo, 15.0}, {physical, 0.0}});
        row("thunderbird 2-piece", "ganyu", {{"thunderbird2pc", true}}, {{electro, 15.0}});
        row("viridescent 2-piece", "ganyu", {{"viridescent2pc", true}}, {{anemo, 15.0}});
        row("husk 4-piece, 1 stack", "ganyu", {{"husk4pc", true}, {"husk4pcstack", 1}}, {{geo, 6.0}});
        // A stack is worth 6, so four give 24.
        row("husk 4-piece, 4 stacks", "ganyu", {{"husk4pc", true}, {"husk4pcstack", 4}}, {{geo, 24.0}});
        row("gorou's skill, 3 geo", "ganyu", {{"goroue3On", true}}, {{geo, 15.0}});
        row("archaic 2-piece", "ganyu", {{"archaic2pc", true}}, {{geo, 15.0}});
        row("deepwood 2-piece", "ganyu", {{"deepwood2pc", true}}, {{dendro, 15.0}});
        row("tighnari c2", "tighnari", {{"tighnaric2On", true}, {"level", 1}}, {{dendro, 20.0}});
    }
    void terms()
    {
        QFETCH(QString, character);
        QFETCH(QVariantMap, settings);
        QFETCH(QVariantMap, expected);
        MyHomePageState s = neutralState(character);
        // The settings go in after neutralState, so a row can override what that has set, such as
        // the weapon's name, and before the computation, which reads them.
        storeFields(s, settings);
        computeCritBonusesResistances(s);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const auto got = getField<double>(s, it.key());
            // The field's name is given as the message, so a mistyped key can be told from a wrong
            // figure.
            QVERIFY2(got, qPrintable(it.key()));
            // The comparison is written out here so that the message can name the field along with
            // both figures. The first field that is off ends the row, and the ones after it in key
            // order are not reported.
            if (!qFuzzyRel(*got, it.value().toDouble()))
                QFAIL(qPrintable(QStringLiteral("%1 = %2, expected %3").arg(it.key()).arg(*got).arg(it.value().toDouble())));
        }
    }

    // A weapon level between keys reads the key at or below it, as the base
    // stats do; a table without that key (a custom weapon's emptied tables)
    // leaves the value as it was, which a weapon change has set to 0.
    void weaponValueAtItsLevelKey()
    {
        MyHomePageState s = neutralState(QStringLiteral("hutao"));
        weaponstatcontrol(s, u"homa");
        s.weaponlv = 90;
        computeCritBonusesResistances(s);
        QCOMPARE_REL(s.weaponCD, 66.2);
        // 83 is not a key of the table. The value comes from level 80, 60.3, and is not
        // interpolated towards the 66.2 of level 90.
        s.weaponlv = 83;
        computeCritBonusesResistances(s);
        QCOMPARE_REL(s.weaponCD, 60.3);
        // This weapon's tables are empty, so the 0 comes from the weapon change and not from the
        // computation that follows.
        weaponstatcontrol(s, u"polearm");
        computeCritBonusesResistances(s);
        QCOMPARE(s.weaponCD, 0.0);
        // After a weapon change the value is 0 in any case, which cannot tell a value left alone
        // from one reset to 0. Planting 5 makes the difference visible.
        s.weaponCD = 5.0;
        computeCritBonusesResistances(s);
        QCOMPARE(s.weaponCD, 5.0);
    }

    // Off-table levels from outside input read the same keys in every phase:
    // level 83 is level 80 for the base stats and for crit alike.
    void offTableLevelsMatchTheBaseStats()
    {
        MyHomePageState s = neutralState(QStringLiteral("ganyu"));
        s.level = 80;
        computeCritBonusesResistances(s);
        // Kept before the level changes, because the next run writes baseCD again in the same
        // state.
        const double cdAt80 = s.baseCD;
        s.level = 83;
        computeCritBonusesResistances(s);
        QCOMPARE_REL(s.baseCD, cdAt80);
        // Neither value is a key: level 19 has to read as 16, and six stars as five.
        s.clv = 19;
        s.cstar = 6;
        computeCritBonusesResistances(s);
        // A copy, so the two runs agree in everything but the circlet's level and stars.
        MyHomePageState keyed = s;
        keyed.clv = 16;
        keyed.cstar = 5;
        computeCritBonusesResistances(keyed);
        // The circlet's table value is compared directly. With the HP% circlet from neutralState
        // it does not reach the crit damage totals, so comparing those would show nothing.
        QCOMPARE_REL(s.a5CDmain, keyed.a5CDmain);
    }

    // The state as the program starts: Ganyu 80 with Amos' Bow r1, two
    // Blizzard Strayer halves, crit damage circlet and cryo goblet, 5 stars at
    // 20, against a Hilichurl.
    void defaultSetUp()
    {
        MyHomePageState s;
        // The base-stat phase does not run here, so the ER total it would leave is put in by hand.
        s.allER = 100.0;
        computeCritBonusesResistances(s);
        QCOMPARE_REL(s.baseCR, 5.0);
        // The sums are written out by source to show which part is off: 5 base, 20 from four
        // Blizzard pieces and 20 because the enemy counts as frozen.
        QCOMPARE_REL(s.allCR, 5.0 + 20 + 20);
        QCOMPARE_REL(s.burstCR, 0.0);
        QCOMPARE_REL(s.allCD, 78.8 + 62.2);
        // 46.6 comes from the cryo goblet and 15 from two Blizzard pieces.
        QCOMPARE_REL(s.bonusCryoDMGpercent, 46.6 + 15);
        QCOMPARE_REL(s.bonusPyroDMGpercent, 0.0);
        QCOMPARE_REL(s.bonusNormalATKDMGpercent, 12.0 + 8);
        QCOMPARE_REL(s.bonusChargedATKDMGpercent, 12.0 + 8);
        // The start has one stack, which the bloom counts as four: 12 + 4 x 8 = 44, against 20 for
        // an ordinary charged attack.
        QCOMPARE_REL(s.bloomBonusChargedATKDMGpercent, 12.0 + 4 * 8);
        QCOMPARE_REL(s.bonusPlungeATKDMGpercent, 0.0);
        QCOMPARE_REL(s.bonusBurstDMGpercent, 0.0);
        QCOMPARE_REL(s.bonusDMGpercent, 0.0);
        QCOMPARE_REL(s.bonusshieldstrength, 0.0);
        QCOMPARE_REL(s.bonushealing, 0.0);
        QCOMPARE_REL(s.enemyCryores, 0.9);
    }

    // The same start through the whole pass: the earlier phases must leave
    // these totals alone and feed the ones read here.
    void defaultSetUpThroughThePass()
    {
        MyHomePageState s;
        // No ER is set here, since the pass works it out itself. The expected figures are the sums
        // of defaultSetUp: 5 + 20 + 20, 78.8 + 62.2, 46.6 + 15 and 12 + 4 x 8.
        runBuildPass(s, 0);
        QCOMPARE_REL(s.allCR, 45.0);
        QCOMPARE_REL(s.allCD, 141.0);
        QCOMPARE_REL(s.bonusCryoDMGpercent, 61.6);
        QCOMPARE_REL(s.bloomBonusChargedATKDMGpercent, 44.0);
        QCOMPARE_REL(s.enemyCryores, 0.9);
    }

    // Hu Tao 90 with Staff of Homa 90 r1, a crit rate circlet and pyro
    // goblet, Crimson Witch 2+4 at one stack, at low HP, against a Pyro
    // Hypostasis.
    void hutaoSetUp()
    {
        MyHomePageState s = neutralState(QStringLiteral("hutao"));
        s.level = 90;
        // Brings in the weapon's tables, from which the crit damage for weapon level 90 is read.
        // Setting the name alone would leave the bow's empty tables in place.
        weaponstatcontrol(s, u"homa");
        s.weaponlv = 90;
        s.artifact5mainstatcat = MainStatCategory::CircletCR;
        s.artifact4mainstatcat = MainStatCategory::GobletPyro;
        s.witch2pc = true;
        s.witch4pc = true;
        s.witch4pcstack = 1;
        s.lowhpOn = true;
        // A substat counts when its switch is on as well as its figure stored. The third one has a
        // figure but no switch; if it counted, crit rate would be 50.5 instead of 40.
        s.stat1CRpercent = 3.9;
        s.stat1CRpercentOn = true;
        s.stat2CDpercent = 7.8;
        s.stat2CDpercentOn = true;
        s.stat3CRpercent = 10.5; // switched off
        s.enemytype = 51;
        computeCritBonusesResistances(s);
        QCOMPARE_REL(s.allCR, 5.0 + 31.1 + 3.9);
        // 88.4 is Hu Tao's own crit damage at level 90, 66.2 comes from the weapon and 7.8 from
        // the substat. The circlet adds none, because it is set to crit rate.
        QCOMPARE_REL(s.allCD, 88.4 + 66.2 + 7.8);
        // The goblet gives 46.6, two Crimson Witch pieces 15, the one stack 7.5 and low HP 33,
        // together 102.1.
        QCOMPARE_REL(s.bonusPyroDMGpercent, 46.6 + 15 + 7.5 + 33);
        // Immunity belongs to one element: Pyro is at 0 whatever the bonus above, while Hydro
        // keeps the usual 0.9.
        QCOMPARE(s.enemyPyrores, 0.0);
        QCOMPARE_REL(s.enemyHydrores, 0.9);
    }
};

// The moc include below is needed because the class with Q_OBJECT is declared in a source file.
// Without it the class's meta-object code would not be built in.
LUMIVANE_TEST(CritBonusTest)
#include "critbonus_test.moc"
