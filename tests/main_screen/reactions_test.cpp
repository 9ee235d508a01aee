/*
 * Checks computeReactions on a hand-filled state, with no build pass and no panel involved. The
 * fixture supplies level, mastery, switches and enemy multipliers; a test adjusts these, runs the
 * computation and compares fields of the same state. The tests follow the calculation in order:
 * mastery terms as fractions, then percentages with set bonuses, then damages with reaction base
 * and resistance. The last one sends a single state through several passes, because one field
 * outlives a pass.
 */
#include "core/state/state.h"
#include "main_screen/stats/reactions.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>
#include <cmath>

namespace {

// The switches are cleared and the eight multipliers set by hand so that the results don't rest on
// the defaults of a new state. A common 0.9 puts the same factor into the expected damages; a test
// that needs to tell elements apart overrides it.
MyHomePageState fixture(int level, int em)
{
    MyHomePageState s;
    s.level = level;
    s.allEM = em;
    s.thunderbird4pc = false;
    s.witch4pc = false;
    s.oceanhued4pc = false;
    s.aggravateOn = false;
    s.spreadOn = false;
    // The enemy fields are factors that scale damage, not resistance percentages: 0.9 leaves 90
    // percent of it.
    for (double *r : {&s.enemyPhysicalres, &s.enemyPyrores, &s.enemyHydrores, &s.enemyCryores,
                      &s.enemyElectrores, &s.enemyAnemores, &s.enemyGeores, &s.enemyDendrores})
        *r = 0.9;
    return s;
}

} // namespace

class ReactionsTest : public QObject {
    Q_OBJECT

private slots:
    void masteryTerms_data()
    {
        // The terms are fractions, not percentages: melt is 25 * em / (9 * (em + 1400)), transform
        // 16 * em / (em + 2000) and quicken 5 * em / (em + 1200).
        QTest::addColumn<int>("em");
        QTest::addColumn<double>("melt");
        QTest::addColumn<double>("transform");
        QTest::addColumn<double>("quicken");
        QTest::newRow("0") << 0 << 0.0 << 0.0 << 0.0;
        // 25/9 exactly, not 2.78.
        QTest::newRow("100") << 100 << 2500.0 / 13500 << 1600.0 / 2100 << 500.0 / 1300;
        // Here em equals the constant in melt's denominator, so the fraction is half its limit of
        // 25 / 9.
        QTest::newRow("1400") << 1400 << 35000.0 / 25200 << 22400.0 / 3400 << 7000.0 / 2600;
        // A negative mastery counts as none: no division by zero at -1200,
        // -1400 or -2000 and no sign flip below them.
        QTest::newRow("-100") << -100 << 0.0 << 0.0 << 0.0;
        // -1200 is where quicken's denominator reaches zero, -1400 melt's and -2000 the
        // transformative one.
        QTest::newRow("-1200") << -1200 << 0.0 << 0.0 << 0.0;
        QTest::newRow("-1400") << -1400 << 0.0 << 0.0 << 0.0;
        QTest::newRow("-2000") << -2000 << 0.0 << 0.0 << 0.0;
        // Below all three zeros the signs cancel: unclamped, transform would be -80000 / -3000, a
        // bonus of about 26.7 from negative mastery.
        QTest::newRow("-5000") << -5000 << 0.0 << 0.0 << 0.0;
        // Whole-number products must not overflow for a huge manual mastery.
        QTest::newRow("100000000") << 100000000 << 2.5e9 / (9 * 100001400.0) << 1.6e9 / 100002000.0
                                   << 5e8 / 100001200.0;
    }
    // In the 100000000 row 25 * em is 2.5e9, beyond a 32-bit int's 2147483647, so the product has
    // to be formed in floating point or a wider type.
    void masteryTerms()
    {
        QFETCH(int, em);
        QFETCH(double, melt);
        QFETCH(double, transform);
        QFETCH(double, quicken);
        MyHomePageState s = fixture(90, em);
        computeReactions(s);
        QCOMPARE_REL(s.basicmeltpercent, melt);
        QCOMPARE_REL(s.basicsuperconductpercent, transform);
        QCOMPARE_REL(s.basicquikenpercent, quicken);
        // These build on the three terms, so an infinite or NaN term would carry on into them.
        for (double v : {s.vaporizeDMGpercent, s.overloadDMGpercent, s.swirlDMGonPyro, s.aggravateDMGpercent})
            QVERIFY(std::isfinite(v));
    }

    void percents_data()
    {
        QTest::addColumn<int>("em");
        QTest::addColumn<bool>("thunderbird");
        QTest::addColumn<bool>("witch");
        // aggravate, spread, superconduct, overload, bloom, hyperbloom,
        // burgeon, electro-charged, shattered, vaporize, melt, swirl
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("em 0") << 0 << false << false
                              << QList<double>{100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
        QTest::newRow("em 0 thunderbird") << 0 << true << false
                                          << QList<double>{120, 100, 140, 140, 100, 140, 100, 140, 100, 100, 100, 100};
        QTest::newRow("em 0 witch") << 0 << false << true
                                    << QList<double>{100, 100, 100, 140, 100, 100, 140, 100, 100, 115, 115, 100};
        // Overload is the one reaction raised by both sets, and their 40s add up to 180.
        QTest::newRow("em 0 both") << 0 << true << true
                                   << QList<double>{120, 100, 140, 180, 100, 140, 140, 140, 100, 115, 115, 100};
        const double q = 100 * (1 + 7000.0 / 2600), t = 100 * (1 + 22400.0 / 3400), m = 100 * (1 + 35000.0 / 25200);
        QTest::newRow("em 1400") << 1400 << false << false
                                 << QList<double>{q, q, t, t, t, t, t, t, t, m, m, t};
        // Set bonuses are points added to the mastery percentage, not a factor on it: overload
        // becomes 758.8 + 80 = 838.8, while multiplying by 1.8 would give about 1366.
        QTest::newRow("em 1400 both") << 1400 << true << true
                                      << QList<double>{q + 20, q, t + 40, t + 80, t, t + 40, t + 40, t + 40, t,
                                                       m + 15, m + 15, t};
    }
    void percents()
    {
        QFETCH(int, em);
        QFETCH(bool, thunderbird);
        QFETCH(bool, witch);
        QFETCH(QList<double>, expected);
        MyHomePageState s = fixture(90, em);
        s.thunderbird4pc = thunderbird;
        s.witch4pc = witch;
        computeReactions(s);
        // The order must match the column comment in percents_data, because the values are
        // compared by position alone.
        const QList<double> actual{s.aggravateDMGpercent, s.spreadDMGpercent, s.superconductDMGpercent,
                                   s.overloadDMGpercent, s.bloomDMGpercent, s.hyperbloomDMGpercent,
                                   s.burgeonDMGpercent, s.electrochargedDMGpercent, s.shatteredDMGpercent,
                                   s.vaporizeDMGpercent, s.meltDMGpercent, s.swirlDMGpercent};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE_REL(actual[i], expected[i]);
    }

    // Reaction base 723 at level 90, 538 at level 80.
    void damages_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("em");
        QTest::addColumn<bool>("sets");
        QTest::addColumn<bool>("catalyze");
        // aggravate base, spread base, superconduct, overload, bloom,
        // hyperbloom, burgeon, electro-charged, shattered, swirl
        QTest::addColumn<QList<double>>("expected");
        // The reaction factors show here on their own: superconduct 1, swirl 1.2 (723 * 1.2 * 0.9
        // = 780.84), electro-charged 2.4, shattered 3, overload and bloom 4, hyperbloom and
        // burgeon 6. The catalyze bases use 2.3 and 2.5 and leave out the 0.9.
        QTest::newRow("90 em 0") << 90 << 0 << false << true
                                 << QList<double>{723 * 2.3, 723 * 2.5, 650.7, 723 * 4 * 0.9, 723 * 4 * 0.9,
                                                  723 * 6 * 0.9, 723 * 6 * 0.9, 723 * 2.4 * 0.9, 723 * 3 * 0.9,
                                                  780.84};
        // Without their switches the two catalyze bases are 0 and not merely without a bonus; the
        // remaining damages don't move.
        QTest::newRow("90 em 0 switches off") << 90 << 0 << false << false
                                              << QList<double>{0, 0, 650.7, 723 * 4 * 0.9, 723 * 4 * 0.9,
                                                               723 * 6 * 0.9, 723 * 6 * 0.9, 723 * 2.4 * 0.9,
                                                               723 * 3 * 0.9, 780.84};
        // With both sets overload takes 1 + 0.4 + 0.4: 538 * 4 * 1.8 * 0.9 = 3486.24. Spread,
        // bloom, shattered and swirl get nothing from them.
        QTest::newRow("80 em 0 sets") << 80 << 0 << true << true
                                      << QList<double>{538 * 2.3 * 1.2, 538 * 2.5, 538 * 1.4 * 0.9,
                                                       538 * 4 * 1.8 * 0.9, 538 * 4 * 0.9, 538 * 6 * 1.4 * 0.9,
                                                       538 * 6 * 1.4 * 0.9, 538 * 2.4 * 1.4 * 0.9, 538 * 3 * 0.9,
                                                       538 * 1.2 * 0.9};
        // Multipliers this time and not percentages, q about 3.692 and t about 7.588, so a set's
        // 40 points appear as 0.4 in the rows below.
        const double q = 1 + 7000.0 / 2600, t = 1 + 22400.0 / 3400;
        QTest::newRow("80 em 1400") << 80 << 1400 << false << true
                                    << QList<double>{538 * 2.3 * q, 538 * 2.5 * q, 538 * t * 0.9,
                                                     538 * 4 * t * 0.9, 538 * 4 * t * 0.9, 538 * 6 * t * 0.9,
                                                     538 * 6 * t * 0.9, 538 * 2.4 * t * 0.9, 538 * 3 * t * 0.9,
                                                     538 * 1.2 * t * 0.9};
        QTest::newRow("90 em 1400 sets") << 90 << 1400 << true << true
                                         << QList<double>{723 * 2.3 * (q + 0.2), 723 * 2.5 * q,
                                                          723 * (t + 0.4) * 0.9, 723 * 4 * (t + 0.8) * 0.9,
                                                          723 * 4 * t * 0.9, 723 * 6 * (t + 0.4) * 0.9,
                                                          723 * 6 * (t + 0.4) * 0.9, 723 * 2.4 * (t + 0.4) * 0.9,
                                                          723 * 3 * t * 0.9, 723 * 1.2 * t * 0.9};
        // Only a build record brings such levels; they count as the nearest end.
        QTest::newRow("level 95") << 95 << 0 << false << false
                                  << QList<double>{0, 0, 650.7, 723 * 4 * 0.9, 723 * 4 * 0.9, 723 * 6 * 0.9,
                                                   723 * 6 * 0.9, 723 * 2.4 * 0.9, 723 * 3 * 0.9, 780.84};
        // The lowest base is 8, which makes superconduct 7.2 and swirl 8.64.
        QTest::newRow("level 0") << 0 << 0 << false << false
                                 << QList<double>{0, 0, 8 * 0.9, 8 * 4 * 0.9, 8 * 4 * 0.9, 8 * 6 * 0.9,
                                                  8 * 6 * 0.9, 8 * 2.4 * 0.9, 8 * 3 * 0.9, 8 * 1.2 * 0.9};
    }
    void damages()
    {
        QFETCH(int, level);
        QFETCH(int, em);
        QFETCH(bool, sets);
        QFETCH(bool, catalyze);
        QFETCH(QList<double>, expected);
        MyHomePageState s = fixture(level, em);
        s.thunderbird4pc = sets;
        s.witch4pc = sets;
        s.aggravateOn = catalyze;
        s.spreadOn = catalyze;
        computeReactions(s);
        const QList<double> actual{s.aggravatebaseDMG, s.spreadbaseDMG, s.superconductDMG, s.overloadDMG,
                                   s.bloomDMG, s.hyperbloomDMG, s.burgeonDMG, s.electrochargedDMG,
                                   s.shatteredDMG, s.swirlDMGonHydro};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE_REL(actual[i], expected[i]);
        // The four swirls differ only in their resistance multiplier here.
        QCOMPARE_REL(s.swirlDMGonPyro, s.swirlDMGonHydro);
        QCOMPARE_REL(s.swirlDMGonElectro, s.swirlDMGonHydro);
        QCOMPARE_REL(s.swirlDMGonCryo, s.swirlDMGonHydro);
    }

    // Each transformative damage takes its own element's multiplier, and
    // the catalyze bases take none.
    void resistances()
    {
        // Different multipliers reveal a damage that reads the wrong element: overload must follow
        // pyro, 723 * 4 * 0.5 = 1446. Values above 1 have to pass through uncapped.
        MyHomePageState s = fixture(90, 0);
        s.aggravateOn = true;
        s.spreadOn = true;
        s.enemyCryores = 0.0;
        s.enemyPyrores = 0.5;
        s.enemyDendrores = 0.25;
        s.enemyElectrores = 1.5;
        s.enemyPhysicalres = 0.0;
        s.enemyHydrores = 2.0;
        computeReactions(s);
        // Cryo governs superconduct and its own swirl, physical governs shattered; a factor of 0
        // must leave no damage at all.
        QCOMPARE(s.superconductDMG, 0.0);
        QCOMPARE(s.swirlDMGonCryo, 0.0);
        QCOMPARE(s.shatteredDMG, 0.0);
        QCOMPARE_REL(s.overloadDMG, 723 * 4 * 0.5);
        QCOMPARE_REL(s.swirlDMGonPyro, 723 * 1.2 * 0.5);
        QCOMPARE_REL(s.bloomDMG, 723 * 4 * 0.25);
        QCOMPARE_REL(s.hyperbloomDMG, 723 * 6 * 0.25);
        QCOMPARE_REL(s.burgeonDMG, 723 * 6 * 0.25);
        QCOMPARE_REL(s.electrochargedDMG, 723 * 2.4 * 1.5);
        QCOMPARE_REL(s.swirlDMGonElectro, 723 * 1.2 * 1.5);
        QCOMPARE_REL(s.swirlDMGonHydro, 723 * 1.2 * 2.0);
        QCOMPARE_REL(s.aggravatebaseDMG, 723 * 2.3);
        QCOMPARE_REL(s.spreadbaseDMG, 723 * 2.5);
    }

    // The foam is written only while the 4-piece is active and otherwise
    // keeps what the last pass with the set left.
    void oceanFoam()
    {
        MyHomePageState s = fixture(90, 0);
        computeReactions(s);
        QCOMPARE(s.oceanbubbleDMG, 0.0);
        s.oceanhued4pc = true;
        computeReactions(s);
        QCOMPARE_REL(s.oceanbubbleDMG, 27000 * 0.9);
        s.oceanhued4pc = false;
        // Had the foam been recomputed with this factor, it would read 27000 * 0.5 = 13500; the
        // 24300 of the second pass has to stay.
        s.enemyPhysicalres = 0.5;
        computeReactions(s);
        QCOMPARE_REL(s.oceanbubbleDMG, 27000 * 0.9);
    }
};

LUMIVANE_TEST(ReactionsTest)
#include "reactions_test.moc"
