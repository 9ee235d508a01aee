#include "core/state/state.h"
#include "core/weapon/weaponstatcontrol.h"
#include "main_screen/stats/defaultweapon.h"
#include "main_screen/stats/phases.h"
#include "testregistry.h"

#include <QtTest>

// Each step changes what the user or an import would change, then the page
// rebuilds (phase 1 of the pass runs with the current theme):
//   "t N"       the theme becomes N (drawer)
//   "w ID"      the weapon picker applies ID
//   "r N ID"    a build record for theme N with weapon ID (sets manualset)
//   "u N"       a showcase import switching to theme N (no manualset)
//   "lv L R"    weapon level and refinement sliders
class CurrentCharacterTest : public QObject {
    Q_OBJECT

private slots:
    void sequence_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("weapon");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("weaponlv");
        QTest::addColumn<int>("weaponref");

        QTest::newRow("first pass applies the default weapon")
            << QStringList{"t 5"} << "eula" << "brokenpines" << "eula" << 80 << 1;
        QTest::newRow("switching away and back re-applies the default")
            << QStringList{"t 0", "w skywardharp", "t 1", "t 0"} << "ganyu" << "amos" << "ganyu" << 80 << 1;
        QTest::newRow("switching away applies the new default")
            << QStringList{"t 0", "w skywardharp", "t 1"} << "yoimiya" << "thunderingpulse" << "yoimiya" << 80 << 1;
        QTest::newRow("diy keeps the weapon and the last character")
            << QStringList{"t 0", "w skywardharp", "t 17"} << "diy" << "skywardharp" << "ganyu" << 80 << 1;
        QTest::newRow("a weapon picked while diy stays on return")
            << QStringList{"t 0", "t 17", "w bow", "t 0"} << "ganyu" << "bow" << "ganyu" << 80 << 1;
        QTest::newRow("same character again changes nothing")
            << QStringList{"t 0", "w skywardharp", "t 0"} << "ganyu" << "skywardharp" << "ganyu" << 80 << 1;
        QTest::newRow("a record keeps its weapon")
            << QStringList{"t 0", "r 4 dragonsbane"} << "hutao" << "dragonsbane" << "hutao" << 80 << 1;
        QTest::newRow("a record for the current character keeps its weapon")
            << QStringList{"t 4", "r 4 deathmatch"} << "hutao" << "deathmatch" << "hutao" << 80 << 1;
        QTest::newRow("the pass after a record applies nothing more")
            << QStringList{"t 0", "r 4 dragonsbane", "t 4"} << "hutao" << "dragonsbane" << "hutao" << 80 << 1;
        QTest::newRow("a showcase import applies the default")
            << QStringList{"t 0", "u 3"} << "raiden" << "engulfinglightning" << "raiden" << 80 << 1;
        QTest::newRow("a record switching to diy keeps the last character")
            << QStringList{"t 3", "r 17 sword"} << "diy" << "sword" << "raiden" << 80 << 1;
        QTest::newRow("shared default keeps level and refinement")
            << QStringList{"t 4", "lv 50 3", "w deathmatch", "t 8"} << "zhongli" << "homa" << "zhongli" << 50 << 3;
        QTest::newRow("a theme id outside the map keeps the character")
            << QStringList{"t 3", "t 99"} << "raiden" << "engulfinglightning" << "raiden" << 80 << 1;
    }

    void sequence()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, character);
        QFETCH(QString, weapon);
        QFETCH(QString, last);
        QFETCH(int, weaponlv);
        QFETCH(int, weaponref);

        MyHomePageState s;
        int theme = 0;
        for (const QString &step : steps) {
            const QStringList w = step.split(u' ');
            if (w[0] == u"t" || w[0] == u"u") {
                theme = w[1].toInt();
            } else if (w[0] == u"w") {
                weaponstatcontrol(s, w[1]);
            } else if (w[0] == u"r") {
                theme = w[1].toInt();
                s.manualset = true;
                weaponstatcontrol(s, w[2]);
            } else if (w[0] == u"lv") {
                s.weaponlv = w[1].toInt();
                s.weaponref = w[2].toInt();
            }
            applyCurrentCharacter(s, theme);
            QVERIFY2(!s.manualset, qPrintable(step));
        }
        QCOMPARE(s.currentcharacter, character);
        QCOMPARE(s.weapon, weapon);
        QCOMPARE(s.lastcharacter, last);
        QCOMPARE(s.weaponlv, weaponlv);
        QCOMPARE(s.weaponref, weaponref);
    }

    void firstPassResetsTheStartingWeaponFlags()
    {
        // The record starts with Amos' data but the Broken Pines banner flag on;
        // the first pass applies Amos properly, which clears it.
        MyHomePageState s;
        QVERIFY(s.brokenpinespassive2On);
        applyCurrentCharacter(s, 0);
        QVERIFY(!s.brokenpinespassive2On);
        QCOMPARE(s.lastcharacter, QStringLiteral("ganyu"));
    }

    void defaultWeapons()
    {
        QCOMPARE(defaultWeaponFor(u"yelan"), std::optional<QStringView>(u"aqua"));
        QCOMPARE(defaultWeaponFor(u"diy"), std::nullopt);
        QCOMPARE(defaultWeaponFor(u"Ganyu"), std::nullopt);
    }
};

LUMIVANE_TEST(CurrentCharacterTest)
#include "currentcharacter_test.moc"
