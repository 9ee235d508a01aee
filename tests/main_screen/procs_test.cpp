/*
 * Checks computeWeaponProcsAndTotals, which adds a character's normal attack hits up into
 * natkalldmg and works out the damage triples of the weapon procs. A test takes its state from
 * fixture(), changes the inputs it is about, makes that one call and reads the results back from
 * the same state. Procs are named by strings that procField turns into member pointers, so one
 * test body can serve a table of rows. The expected figures are worked out by hand from the
 * fixture's numbers, so changing one there shifts the expectations further down.
 */
#include "core/state/state.h"
#include "main_screen/stats/procs.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>
#include <limits>

namespace {

using S = MyHomePageState;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Level 70 against 100 with a DEF reduction of 15 (DEF factor 170 / 340 =
// 0.5, and not with the levels swapped or the reduction left out), Physical
// multiplier 0.9, Physical bonus 10 and general bonus 5 (bonus factor 1.15),
// 1000 ATK, CR 50 and CD 100: a proc of R % deals R x 5.175 without a crit.
MyHomePageState fixture()
{
    MyHomePageState s;
    s.currentcharacter = QStringLiteral("ganyu");
    s.weapon = QStringLiteral("bow");
    s.weaponref = 1;
    s.level = 70;
    s.enemylv = 100;
    // Takes the enemy's share to (100 + 100) x 0.85 = 170, the same as the attacker's 70 + 100.
    s.enemydefdebuff = 15;
    s.allatk = 1000;
    s.allCR = 50;
    s.allCD = 100;
    // A multiplier on the damage, not a resistance in percent: 0.9 lets 90 % through.
    s.enemyPhysicalres = 0.9;
    s.bonusPhysicalDMGpercent = 10;
    s.bonusDMGpercent = 5;
    // Were it counted, the bonus factor would be 1 + (10 + 5 + 300) / 100 = 4.15 instead of 1.15.
    s.bonusNormalATKDMGpercent = 300; // no kind bonus on procs
    return s;
}

// The table is built on the first call and then reused. A name it lacks comes back as a null
// member pointer, QHash's default value, and the callers apply the result without a check, so a
// new name has to be entered here before a test uses it.
DamageTriple S::*procField(const QString &name)
{
    static const QHash<QString, DamageTriple S::*> fields{
        {"echoingballad", &S::echoingballaddmg}, {"vacuumblade", &S::vacuumbladedmg},
        {"atlas", &S::atlasdmg},                 {"tuna", &S::tunadmg},
        {"cyclone", &S::cyclonedmg},             {"crescentpike", &S::crescentpike},
        {"dragonspine", &S::dragonspine},        {"dragonspineice", &S::dragonspineice},
        {"everfrost", &S::everfrostdmg},         {"everfrostice", &S::everfrosticedmg},
        {"skypiercingfang", &S::skypiercingfangdmg}, {"blackwing", &S::blackwingdmg},
    };
    return fields.value(name);
}

// Has to stay in step with the table in procField: a name missing here is skipped by
// otherWeaponsKeepTheirValues, and one missing there has no field to read.
const QStringList allProcs{"echoingballad", "vacuumblade", "atlas", "tuna", "cyclone", "crescentpike",
                           "dragonspine", "dragonspineice", "everfrost", "everfrostice",
                           "skypiercingfang", "blackwing"};
// Used as a filter while walking allProcs, so a name that stands only here has no effect.
const QStringList alwaysComputed{"echoingballad", "skypiercingfang", "blackwing"};

} // namespace

class WeaponProcsTest : public QObject {
    Q_OBJECT

private slots:
    // Hits 1 to 5 are 1, 10, 100, 1000 and 10000 in the no-crit value, twice
    // that in the expectation and three times in the crit value, so every
    // digit of a total counts one hit.
    void comboTotals_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<double>("hit6");
        QTest::addColumn<double>("total");
        const struct {
            const char *character;
            // Reads from the right, hit 1 first: 13111 is 1 + 10 + 100 + 3 x 1000 + 10000, so hit
            // 4 counts three times, and 41111 counts hit 5 four times.
            double withoutHit6;
            // The sum takes hit 6 whatever its value. Such a row needs sixthCounts as well,
            // because the row with +100000 looks at that flag alone.
            bool sixthAlways;
            // The sum takes hit 6 when it is above zero.
            bool sixthCounts;
        } rows[] = {
            {"ayaka", 13111, false, true},   {"raiden", 12111, false, true},
            {"eula", 21211, false, false},   {"xingqiu", 21211, false, false},
            {"zhongli", 41111, true, true},  {"ayato", 12111, false, false},
            {"xiangling", 14211, false, false}, {"ganyu", 11111, false, true},
            {"tartaglia", 11111, false, true},  {"diy", 11111, false, true},
        };
        for (const auto &r : rows) {
            QTest::addRow("%s hit6 0", r.character) << r.character << 0.0 << r.withoutHit6;
            QTest::addRow("%s hit6 100000", r.character)
                << r.character << 100000.0 << r.withoutHit6 + (r.sixthCounts ? 100000 : 0);
            // Tells "above zero" from "not zero": zhongli drops to 41111 - 100000 = -58889, while
            // the others keep their total.
            QTest::addRow("%s hit6 -100000", r.character)
                << r.character << -100000.0 << r.withoutHit6 - (r.sixthAlways ? 100000 : 0);
            // NaN > 0 is false, so a conditional hit 6 is left out and the total stays finite; an
            // unconditional one turns the total into NaN.
            QTest::addRow("%s hit6 NaN", r.character)
                << r.character << NaN << (r.sixthAlways ? NaN : r.withoutHit6);
        }
    }
    void comboTotals()
    {
        QFETCH(QString, character);
        QFETCH(double, hit6);
        QFETCH(double, total);
        MyHomePageState s = fixture();
        s.currentcharacter = character;
        // The order decides which decimal place a hit gets, and the totals in the data rows rely
        // on it.
        DamageTriple S::*hits[] = {&S::hit1dmg, &S::hit2dmg, &S::hit3dmg, &S::hit4dmg, &S::hit5dmg};
        double value = 1;
        for (auto hit : hits) {
            s.*hit = DamageTriple{value, 2 * value, 3 * value};
            value *= 10;
        }
        // Keeps the 1 : 2 : 3 ratio of the other hits, so one expected total serves all three
        // parts of the triple.
        s.hit6dmg = DamageTriple{hit6, 2 * hit6, 3 * hit6};
        computeWeaponProcsAndTotals(s);
        QCOMPARE_REL(s.natkalldmg.nc, total);
        QCOMPARE_REL(s.natkalldmg.exp, 2 * total);
        QCOMPARE_REL(s.natkalldmg.c, 3 * total);
    }

    void procs_data()
    {
        QTest::addColumn<QString>("weapon");
        QTest::addColumn<int>("refinement");
        QTest::addColumn<QString>("proc");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("bonusFactor");
        QTest::newRow("echoing ballad, any weapon") << "amos" << 3 << "echoingballad" << 125.0 << 1.15;
        QTest::newRow("sky-piercing fang, any weapon") << "bow" << 5 << "skypiercingfang" << 40.0 << 1.15;
        QTest::newRow("black wing, any weapon") << "bow" << 2 << "blackwing" << 55.0 << 1.15;
        QTest::newRow("vacuum blade r1") << "skywardpride" << 1 << "vacuumblade" << 80.0 << 1.15;
        QTest::newRow("vacuum blade r5") << "skywardpride" << 5 << "vacuumblade" << 160.0 << 1.15;
        // Its own bonus to all damage does not count for the cloud.
        QTest::newRow("atlas r1") << "skywardatlas" << 1 << "atlas" << 160.0 << 1.03;
        // The weapon's own bonus is taken off the 10 + 5 points, 12 at r1 and 24 at r5: 1 + (15 -
        // 12) / 100 = 1.03 and 1 + (15 - 24) / 100 = 0.91. The fixture's 5 does not include that
        // bonus, which is why the factor can fall below 1.
        QTest::newRow("atlas r5") << "skywardatlas" << 5 << "atlas" << 320.0 << 0.91;
        // Together with the r7 row this fixes a step of 25 per refinement that does not stop at 5:
        // 125 + 5 x 25 = 250.
        QTest::newRow("tuna r2") << "sealord" << 2 << "tuna" << 125.0 << 1.15;
        QTest::newRow("cyclone r4") << "theviridescenthunt" << 4 << "cyclone" << 70.0 << 1.15;
        QTest::newRow("crescent pike r3") << "crescentpike" << 3 << "crescentpike" << 30.0 << 1.15;
        QTest::newRow("dragonspine r1") << "dragonspine" << 1 << "dragonspine" << 80.0 << 1.15;
        QTest::newRow("dragonspine ice r1") << "dragonspine" << 1 << "dragonspineice" << 200.0 << 1.15;
        QTest::newRow("everfrost r5") << "snowtomb" << 5 << "everfrost" << 140.0 << 1.15;
        QTest::newRow("everfrost ice r5") << "snowtomb" << 5 << "everfrostice" << 360.0 << 1.15;
        // A refinement a build record brings follows the same rule.
        QTest::newRow("tuna r7") << "sealord" << 7 << "tuna" << 250.0 << 1.15;
    }
    void procs()
    {
        QFETCH(QString, weapon);
        QFETCH(int, refinement);
        QFETCH(QString, proc);
        QFETCH(double, ratio);
        QFETCH(double, bonusFactor);
        MyHomePageState s = fixture();
        s.weapon = weapon;
        s.weaponref = refinement;
        computeWeaponProcsAndTotals(s);
        // For vacuum blade r1 this is 1000 x 0.8 x 1.15 x 0.5 x 0.9 = 414, which makes exp 621 and
        // c 828.
        const double nc = 1000 * ratio / 100 * bonusFactor * 0.5 * 0.9;
        const DamageTriple &t = s.*procField(proc);
        QCOMPARE_REL(t.nc, nc);
        QCOMPARE_REL(t.exp, nc * 1.5);
        QCOMPARE_REL(t.c, nc * 2);
    }

    // Procs of a weapon that is not chosen keep their last values.
    void otherWeaponsKeepTheirValues()
    {
        MyHomePageState s = fixture();
        // Cannot match a computed triple by chance: with CR 50 and CD 100 those stand in the ratio
        // 1 : 1.5 : 2.
        const DamageTriple stale{1, 2, 3};
        for (const QString &p : allProcs)
            s.*procField(p) = stale;
        computeWeaponProcsAndTotals(s);
        for (const QString &p : allProcs) {
            if (alwaysComputed.contains(p))
                QVERIFY2(!(s.*procField(p) == stale), qPrintable(p));
            else
                QVERIFY2(s.*procField(p) == stale, qPrintable(p));
        }
    }

    // The expectation's crit rate: capped at 100 (a NaN counts as 100) and
    // floored at 0, so a negative rate never drops below the no-crit value.
    void expectationCritRate_data()
    {
        QTest::addColumn<double>("critRate");
        QTest::addColumn<double>("expFactor");
        QTest::newRow("150") << 150.0 << 2.0;
        QTest::newRow("NaN") << NaN << 2.0;
        QTest::newRow("30") << 30.0 << 1.3;
        QTest::newRow("-20") << -20.0 << 1.0;
        // Without the floor the factor would be 1 - 1 = 0 here and 0.8 in the row above.
        QTest::newRow("-100") << -100.0 << 1.0;
    }
    void expectationCritRate()
    {
        QFETCH(double, critRate);
        QFETCH(double, expFactor);
        MyHomePageState s = fixture();
        // Needed for everfrostice, which is computed only with its weapon chosen; echoingballad is
        // computed with any.
        s.weapon = QStringLiteral("snowtomb");
        s.allCR = critRate;
        computeWeaponProcsAndTotals(s);
        for (const QString &p : {QStringLiteral("echoingballad"), QStringLiteral("everfrostice")}) {
            const DamageTriple &t = s.*procField(p);
            QCOMPARE_REL(t.exp, t.nc * expFactor);
            // Fails for NaN too, since every comparison with it is false, so a NaN crit rate may
            // not leak into the result.
            QVERIFY(t.exp >= 0);
        }
    }
};

// Q_OBJECT in a source file needs moc's output included after the class, as the next line does.
LUMIVANE_TEST(WeaponProcsTest)
#include "procs_test.moc"
