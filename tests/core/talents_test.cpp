/*
 * Checks the talent tables by character, key and level. Chosen values are compared exactly, while
 * two loops over the whole data check that rows do not fall with the level and that each roster
 * character except the custom one has a table. Levels run from 1 to 15, and anything outside, like
 * an unknown character or key, gives an empty optional. Sample rows cover the ends and middle of
 * the range, where a wrong factor or an index shifted by one shows.
 */
#include "core/data/roster.h"
#include "core/data/talents.h"
#include "testregistry.h"

#include <QTest>

class TalentsTest : public QObject {
    Q_OBJECT
private slots:
    void value_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("value");
        // Curve A
        QTest::newRow("frostflake 1") << "ganyu" << "Frostflake Arrow DMG" << 1 << 128.0;
        // The later rows follow from the level 1 value: 128 x 1.075 = 137.6, 128 x 1.8 = 230.4 and
        // 128 x 2.375 = 304.
        QTest::newRow("frostflake 2") << "ganyu" << "Frostflake Arrow DMG" << 2 << 137.6;
        QTest::newRow("frostflake 10") << "ganyu" << "Frostflake Arrow DMG" << 10 << 230.4;
        QTest::newRow("frostflake 15") << "ganyu" << "Frostflake Arrow DMG" << 15 << 304.0;
        // Curve B: 56.83 x 1.08139 = 61.4553... rounds up
        QTest::newRow("yae plunge 2") << "yae" << "PlungeDMG" << 2 << 61.46;
        QTest::newRow("tartaglia 1hit 15") << "tartaglia" << "1hitDMG" << 15 << 110.4;
        // Curve C: 31.73 x 1.08139 = 34.3125... and 31.73 x 2.90581 = 92.2013...
        QTest::newRow("ganyu 1hit 2") << "ganyu" << "1hitDMG" << 2 << 34.31;
        QTest::newRow("ganyu 1hit 15") << "ganyu" << "1hitDMG" << 15 << 92.2;
        // Curve D: 46.89 x 1.78411 = 83.6569...
        QTest::newRow("hutao 1hit 10") << "hutao" << "1hitDMG" << 10 << 83.66;
        // Level 1 is the base value itself, so the factor there must be exactly 1.
        QTest::newRow("hutao 1hit 1") << "hutao" << "1hitDMG" << 1 << 46.89;
        // Own values
        QTest::newRow("shield 1") << "zhongli" << "Shield Base Absorption" << 1 << 1232.0;
        QTest::newRow("shield 15") << "zhongli" << "Shield Base Absorption" << 15 << 3893.0;
        QTest::newRow("paramita 10") << "hutao" << "paramita atk increase" << 10 << 6.26;
        QTest::newRow("paramita 15") << "hutao" << "paramita atk increase" << 15 << 7.75;
        QTest::newRow("raiden 5hit 8") << "raiden" << "5hitDMG" << 8 << 117.87;
        QTest::newRow("yae charged 2") << "yae" << "ChargedAttackDMG" << 2 << 153.61;
        // Plateaus
        QTest::newRow("transcendencebuff 8") << "raiden" << "transcendencebuff" << 8 << 0.29;
        // The value rises from 0.29 at level 8 to 0.3 at level 9 and then holds. Testing both
        // sides of that step catches a plateau that starts one level early or late.
        QTest::newRow("transcendencebuff 9") << "raiden" << "transcendencebuff" << 9 << 0.3;
        QTest::newRow("transcendencebuff 15") << "raiden" << "transcendencebuff" << 15 << 0.3;
        QTest::newRow("icetide 10") << "eula" << "Icetide RES Decrease" << 10 << 25.0;
        QTest::newRow("icetide 15") << "eula" << "Icetide RES Decrease" << 15 << 25.0;
        QTest::newRow("suiyuu 15") << "ayato" << "Suiyuu NormalATK DMG Bonus" << 15 << 20.0;
        QTest::newRow("musou isshin 15") << "raiden" << "Musou Isshin Energy Restoration" << 15 << 2.5;
        // Keys built at run time
        QTest::newRow("sesshou LV4") << "yae" << "Sesshou Sakura LV4 DMG" << 1 << 118.5;
    }
    void value()
    {
        QFETCH(QString, character);
        QFETCH(QString, key);
        QFETCH(int, level);
        QFETCH(double, value);
        const auto got = talentValue(character, key, level);
        QVERIFY(got);
        // QCOMPARE allows doubles only a tiny relative difference, far below 0.01. The tables must
        // therefore hold the rounded value: 61.4553 would not pass for 61.46.
        QCOMPARE(*got, value);
    }

    void missing_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("level");
        QTest::newRow("custom character") << "diy" << "1hitDMG" << 1;
        QTest::newRow("unknown character") << "paimon" << "1hitDMG" << 1;
        QTest::newRow("unknown key") << "ganyu" << "7hitDMG" << 1;
        // The key is valid for zhongli, so this fails if the search ignores the character and
        // looks through the other tables.
        QTest::newRow("key of another character") << "ganyu" << "Shield Base Absorption" << 1;
        // Levels start at 1 while array indexes start at 0, so level 0 would become index -1 and
        // level 16 index 15, one past the end.
        QTest::newRow("level 0") << "ganyu" << "1hitDMG" << 0;
        QTest::newRow("level 16") << "ganyu" << "1hitDMG" << 16;
        QTest::newRow("negative level") << "ganyu" << "1hitDMG" << -3;
    }
    void missing()
    {
        QFETCH(QString, character);
        QFETCH(QString, key);
        QFETCH(int, level);
        QCOMPARE(talentValue(character, key, level), std::nullopt);
    }

    void openValuesLieBetweenNeighbours()
    {
        // Only a range is required for these two values. The bounds are strict, so a number copied
        // from either end would fail.
        const double plunge = *talentValue(u"raiden", u"Secret Art: Musoushinsetsu PlungeDMG", 6);
        QVERIFY(plunge > 86.98 && plunge < 101.1);
        const double resolve = *talentValue(u"raiden", u"Resolve Bonus Init", 5);
        QVERIFY(resolve > 4.86 && resolve < 5.44);
    }

    // Every talent value grows (or holds) with the level; a mistyped entry or
    // an unfilled one breaks this.
    void everyRowIsNonDecreasing()
    {
        for (const TalentTable &table : TalentTables) {
            for (const TalentRow &row : table.rows) {
                // With the first value above zero and no later one smaller than its predecessor,
                // the whole row is positive. A forgotten entry left at 0 fails against the level
                // before it.
                QVERIFY2(row.values[0] > 0, qPrintable(row.key.toString()));
                // Starts at 1 because each step looks back at i - 1. Equal neighbours are allowed,
                // as plateaus such as 25.0 at levels 10 and 15 need.
                for (std::size_t i = 1; i < row.values.size(); ++i)
                    QVERIFY2(row.values[i] >= row.values[i - 1],
                             qPrintable(table.character.toString() + u' ' + row.key.toString()));
            }
        }
    }

    void everyPlayableCharacterHasATable()
    {
        // Comparing two conditions checks both directions: a playable character without a table
        // fails, and so does a table for diy.
        for (const RosterEntry &entry : CharacterRoster)
            QCOMPARE(talentTable(entry.key) != nullptr, entry.key != u"diy");
    }
};

LUMIVANE_TEST(TalentsTest)
#include "talents_test.moc"
