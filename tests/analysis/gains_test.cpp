/*
 * Checks the percentage gains of single stat increments, mostly after rounding to the one decimal
 * that gainNumber writes. The data tables aim at the edges: crit rate around 100, resistance
 * crossing 0 and 75, the emblem limit, and NaN or infinite input. Most formulas are called with
 * plain numbers. The resistance and team buff tests instead start from analysisFixture and
 * overwrite the fields they depend on.
 */
#include "analysisfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QtTest>
#include <cmath>
#include <limits>

// The formulas every card shares, read as the dialog writes them (one decimal).
class GainFormulasTest : public QObject {
    Q_OBJECT

private slots:
    void critPairs_data()
    {
        QTest::addColumn<double>("critRate");
        QTest::addColumn<double>("critDamage");
        // Crit Rate +10% / +3.9%, Crit Damage +10% / +7.8%; "" is not checked.
        QTest::addColumn<QStringList>("expected");
        // The expected multiplier is 1 + 0.5 x 1.0 = 1.5. Rate +10 makes it 1.6, a gain of 6.7 %,
        // and damage +10 makes it 1.55, a gain of 3.3 %. Both max rolls give 1.539, hence 2.6
        // twice.
        QTest::newRow("50 / 100") << 50.0 << 100.0 << QStringList{"6.7", "2.6", "3.3", "2.6"};
        // The raised rate counts as 100; the max roll still fits under it.
        QTest::newRow("95 / 100") << 95.0 << 100.0 << QStringList{"2.6", "2.0", "4.9", "3.8"};
        // The base is 1 + 0.95 x 2 = 2.9. The capped rate gives 3.0, so 3.4 %, while +3.9 stops at
        // 98.9 and gives 2.978, so 2.7 %.
        QTest::newRow("95 / 200") << 95.0 << 200.0 << QStringList{"3.4", "2.7", "3.3", "2.6"};
        QTest::newRow("at the cap") << 100.0 << 200.0 << QStringList{"0.0", "0.0", "3.3", "2.6"};
        // F x 100 / F comes out a rounding step below 100 and keeps its sign.
        QTest::newRow("at the cap, 70.4") << 100.0 << 70.4 << QStringList{"-0.0", "-0.0", "5.9", "4.6"};
        // The starting rate is capped as well: the base is 2.0, not 2.2, and crit damage +10 gives
        // 2.1, a gain of 5.0 %.
        QTest::newRow("above 100") << 120.0 << 100.0 << QStringList{"0.0", "0.0", "5.0", "3.9"};
        // No lower bound: more crit damage lowers a negative rate's expectation.
        QTest::newRow("negative rate") << -20.0 << 100.0 << QStringList{"12.5", "", "-2.5", ""};
        QTest::newRow("NaN rate counts as 100") << std::numeric_limits<double>::quiet_NaN() << 100.0
                                                << QStringList{"0.0", "0.0", "5.0", "3.9"};
    }
    void critPairs()
    {
        QFETCH(double, critRate);
        QFETCH(double, critDamage);
        QFETCH(QStringList, expected);
        // The order has to match the expected lists: rate +10, rate +3.9, damage +10, damage +7.8.
        const QStringList actual{gainNumber(critRateGain(critRate, critDamage, 10)),
                                 gainNumber(critRateGain(critRate, critDamage, 3.9)),
                                 gainNumber(critDamageGain(critRate, critDamage, 10)),
                                 gainNumber(critDamageGain(critRate, critDamage, 7.8))};
        for (int i = 0; i < expected.size(); ++i)
            if (!expected[i].isEmpty())
                QCOMPARE(actual[i], expected[i]);
    }

    void resDebuff_data()
    {
        QTest::addColumn<int>("resv");
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<QString>("expected");
        // The debuff takes 10 points off. Here 10 falls to 0, the multiplier rises from 0.9 to 1,
        // and 1 / 0.9 is a gain of 11.1 %.
        QTest::newRow("10") << 10 << 0.9 << "11.1";
        // The lowered value -5 counts half.
        QTest::newRow("5") << 5 << 0.95 << "7.9";
        QTest::newRow("0") << 0 << 1.0 << "5.0";
        // From 80 to 70 the value crosses 75, where the rule changes: 1 / 4.2 becomes 1 - 0.7 =
        // 0.3, and 0.3 x 4.2 = 1.26.
        QTest::newRow("80") << 80 << 1 / 4.2 << "26.0";
        // Lands exactly on 75, where both rules agree on 0.25: 4.4 / 4 = 1.1.
        QTest::newRow("85") << 85 << 1 / 4.4 << "10.0";
        QTest::newRow("86") << 86 << 1 / 4.44 << "9.9";
        // Immunity is read from the multiplier: reductions can leave an immune
        // enemy's stored resistance near 785, where the rule would give a number.
        QTest::newRow("immune, reduced to 785") << 785 << 0.0 << "0.0";
        QTest::newRow("immune") << 999 << 0.0 << "0.0";
    }
    void resDebuff()
    {
        QFETCH(int, resv);
        QFETCH(double, multiplier);
        QFETCH(QString, expected);
        MyHomePageState s = analysisFixture(QStringLiteral("ganyu"));
        // The multiplier is the base the gain is measured against, so it has to fit the resistance
        // of the row, except where a row tests immunity.
        s.enemyCryores = multiplier;
        s.enemyCryoresv = resv;
        QCOMPARE(gainNumber(resDebuffGain(s, Element::Cryo, resv)), expected);
    }

    void mastery_data()
    {
        QTest::addColumn<int>("mastery");
        QTest::addColumn<bool>("witch");
        QTest::addColumn<QString>("plus100");
        QTest::addColumn<QString>("plus23");
        // The figures follow 2.78 x EM / (EM + 1400): 100 points give 278 / 1500 = 18.5 %. From
        // 100 to 200 the factor goes from 1.1853 to 1.3475, only 13.7 % more.
        QTest::newRow("0") << 0 << false << "18.5" << "4.5";
        // The set adds 0.15 to the factor before and after, so the same step is a smaller share:
        // 1.3353 / 1.15 = 1.161.
        QTest::newRow("0, witch 4-piece") << 0 << true << "16.1" << "3.9";
        QTest::newRow("100") << 100 << false << "13.7" << "3.3";
        QTest::newRow("100, witch 4-piece") << 100 << true << "12.1" << "2.9";
    }
    void mastery()
    {
        QFETCH(int, mastery);
        QFETCH(bool, witch);
        QFETCH(QString, plus100);
        QFETCH(QString, plus23);
        QCOMPARE(gainNumber(masteryGain(mastery, 100, witch)), plus100);
        QCOMPARE(gainNumber(masteryGain(mastery, 23, witch)), plus23);
    }

    void ratioAndBonusForms()
    {
        // The ratio applies to the base of 900 and the gain is measured against the total: 90 /
        // 2000 = 4.5 %.
        QCOMPARE(gainNumber(atkRatioGain(0.1, 900, 2000)), QStringLiteral("4.5"));
        QCOMPARE(gainNumber(atkRatioGain(0.058, 900, 2000)), QStringLiteral("2.6"));
        // Ten more points on a factor of 1.466 are 0.1 / 1.466 = 6.8 %.
        QCOMPARE(gainNumber(bonusGain(1.466)), QStringLiteral("6.8"));
        // A zero denominator is no growth, not an infinity.
        QCOMPARE(gainNumber(atkRatioGain(0.1, 900, 0)), QStringLiteral("0.0"));
        QCOMPARE(gainNumber(growth(0, 0)), QStringLiteral("0.0"));
    }

    void emblemIncrementIsJudgedOnTheRaisedValue_data()
    {
        QTest::addColumn<bool>("tsuba");
        QTest::addColumn<double>("allER");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("expected");
        QTest::newRow("no set") << false << 100.0 << 10.0 << 0.0;
        // A quarter of the recharge counts: 285 gives 71.25, and +10 gives 73.75, still under 75,
        // so the full 2.5 is added.
        QTest::newRow("well under the cap") << true << 285.0 << 10.0 << 2.5;
        // 72.5 + 2.5 is exactly 75, and reaching the limit already makes the increment 0 instead
        // of a partial one. The max roll in the next row ends at 74.125 and keeps its 1.625.
        QTest::newRow("raised value reaches 75") << true << 290.0 << 10.0 << 0.0;
        QTest::newRow("max roll still fits") << true << 290.0 << 6.5 << 1.625;
        QTest::newRow("max roll reaches it too") << true << 294.0 << 6.5 << 0.0;
        QTest::newRow("NaN is not 75 or more") << true << std::numeric_limits<double>::quiet_NaN() << 10.0 << 2.5;
    }
    void emblemIncrementIsJudgedOnTheRaisedValue()
    {
        QFETCH(bool, tsuba);
        QFETCH(double, allER);
        QFETCH(double, points);
        QFETCH(double, expected);
        QCOMPARE(emblemIncrement(tsuba, allER, points), expected);
    }

    void gainFormatter_data()
    {
        QTest::addColumn<double>("gain");
        QTest::addColumn<QString>("expected");
        // 0.25 is exact in binary, so this is a true tie; rounding half to even would write 0.2.
        QTest::newRow("tie rounds away from zero") << 0.25 << "DMG+0.3%";
        QTest::newRow("whole") << 12.0 << "DMG+12.0%";
        // The plus belongs to the fixed text and stays in front of a minus.
        QTest::newRow("negative") << -2.5 << "DMG+-2.5%";
        QTest::newRow("tiny negative keeps its sign") << -1.4e-14 << "DMG+-0.0%";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "DMG+NaN%";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "DMG+Infinity%";
        QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << "DMG+-Infinity%";
    }
    void gainFormatter()
    {
        QFETCH(double, gain);
        QFETCH(QString, expected);
        QCOMPARE(gainText(QStringLiteral("DMG"), gain), expected);
    }

    // A team buff's level pushed off its table by a build record reads NaN.
    void teamBuffOffItsTableIsNaN()
    {
        MyHomePageState s = analysisFixture(QStringLiteral("ganyu"));
        s.shenheepressOn = true;
        s.shenheatk = 2700;
        s.shenheelv = 8;
        QCOMPARE_REL(shenheAddendOrNaN(s), 2700 * 73.05 / 100);
        // Only the level changes, so the NaN comes from the table lookup. calcDMG treats a level
        // off the table differently: there the addend is left out.
        s.shenheelv = 16;
        QVERIFY(std::isnan(shenheAddendOrNaN(s)));
        s.yunjinqOn = true;
        s.yunjindef = 2000;
        s.yunjinqlv = 8;
        s.yunjinpartynum = 3;
        QCOMPARE_REL(yunjinAddendOrNaN(s), 2000 * (51.46 + 7.5) / 100);
        // A party count off its table makes the whole addend NaN, although the level is still
        // valid.
        s.yunjinpartynum = 5;
        QVERIFY(std::isnan(yunjinAddendOrNaN(s)));
        // The bad party count is still set here, so this shows that the switch is looked at first:
        // a buff that is off gives 0, not NaN.
        s.yunjinqOn = false;
        QCOMPARE(yunjinAddendOrNaN(s), 0.0);
    }
};

LUMIVANE_TEST(GainFormulasTest)
#include "gains_test.moc"
