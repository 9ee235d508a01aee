/*
 * Pins the enemy data by known values: the damage multiplier derived from a resistance percentage,
 * the resistance of an enemy type against an element, and the entry behind a type id. The first
 * two run over data rows, each fetched by its matching test function. Element names are plain
 * strings and type ids plain ints, so the last test covers ids and names with no data.
 */
#include "core/data/enemies.h"
#include "testregistry.h"

#include <QTest>
#include <cmath>

class EnemiesTest : public QObject {
    Q_OBJECT
private slots:
    void resToMultiplier_data()
    {
        // Three ranges meet here. Below 0 the multiplier is 1 - res/200, so -50 gives 1.25. From 0
        // to 75 it is 1 - res/100, so 10 gives 0.9. Above 75 it is 1 / (1 + res/25), so 80 gives
        // 1/4.2. Both upper formulas yield 0.25 at 75, hence the rows on either side of it.
        QTest::addColumn<int>("res");
        QTest::addColumn<double>("multiplier");
        QTest::newRow("-50") << -50 << 1.25;
        QTest::newRow("-20") << -20 << 1.1;
        QTest::newRow("-1") << -1 << 1.005;
        QTest::newRow("0") << 0 << 1.0;
        QTest::newRow("10") << 10 << 0.9;
        QTest::newRow("75") << 75 << 0.25;
        QTest::newRow("76") << 76 << 0.24752475247524752;
        QTest::newRow("80") << 80 << 0.23809523809523808;
        QTest::newRow("110") << 110 << 0.18518518518518517;
        QTest::newRow("799") << 799 << 0.030339805825242718;
        // The curve alone would still give 1/33 here; from 800 on the result is cut to zero.
        QTest::newRow("800") << 800 << 0.0;
        QTest::newRow("999") << 999 << 0.0;
    }
    void resToMultiplier()
    {
        QFETCH(int, res);
        QFETCH(double, multiplier);
        const double got = enemyresvtores(res);
        // The tolerance is relative, so where 0.0 is expected it shrinks to nothing and the result
        // has to be exactly zero.
        QVERIFY2(std::abs(got - multiplier) <= 1e-9 * std::abs(multiplier),
                 qPrintable(QString::number(got, 'g', 17)));
    }

    void resistances_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("res");
        QTest::newRow("hilichurl physical") << 1 << "physical" << 10;
        QTest::newRow("hilichurl geo") << 1 << "geo" << 10;
        // Immunity is compared through the constant, so its value can change without touching
        // these rows.
        QTest::newRow("pyro slime pyro") << 5 << "pyro" << kImmuneResistance;
        QTest::newRow("pyro slime hydro") << 5 << "hydro" << 10;
        QTest::newRow("shielded physical") << 25 << "physical" << 80;
        QTest::newRow("shielded dendro") << 25 << "dendro" << 110;
        QTest::newRow("array stunned anemo") << 59 << "anemo" << -40;
        QTest::newRow("mimic crane electro") << 67 << "electro" << -40;
        QTest::newRow("mimic crane hydro") << 67 << "hydro" << kImmuneResistance;
        QTest::newRow("childe phase 1 hydro") << 97 << "hydro" << 50;
        QTest::newRow("childe phase 1 cryo") << 97 << "cryo" << 0;
        QTest::newRow("shadowlord anemo") << 105 << "anemo" << 210;
        QTest::newRow("last pyro") << 113 << "pyro" << 30;
        QTest::newRow("last physical") << 113 << "physical" << 30;
        QTest::newRow("last cryo") << 113 << "cryo" << 10;
    }
    void resistances()
    {
        QFETCH(int, type);
        QFETCH(QString, element);
        QFETCH(int, res);
        // Comparing whole optionals makes a missing resistance fail instead of being dereferenced.
        QCOMPARE(enemyResistance(type, element), std::optional<int>(res));
    }

    void names()
    {
        QCOMPARE(enemyEntry(1)->name, u"Hilichurl");
        QCOMPARE(enemyEntry(52)->name, u"Rhodeia of Loch");
        QCOMPARE(enemyEntry(113)->name, u"Shadowy Husk: Standard Bearer");
    }

    void unknownTypeOrElement()
    {
        // Ids run from 1 to 113, so 0 and 114 sit just outside the two ends.
        for (int type : {0, -1, 114, 1000}) {
            QVERIFY(enemyEntry(type) == nullptr);
            QCOMPARE(enemyResistance(type, u"pyro"), std::nullopt);
        }
        QCOMPARE(enemyResistance(1, u"diy"), std::nullopt);
        // Element names are case-sensitive: "pyro" is known, "Pyro" is not.
        QCOMPARE(enemyResistance(1, u"Pyro"), std::nullopt);
    }
};

LUMIVANE_TEST(EnemiesTest)
#include "enemies_test.moc"
