#include "core/state/state.h"
#include "main_screen/stats/genericattacks.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

using S = MyHomePageState;

struct Attack {
    const char *name;
    double S::*multiplier;
    DamageTriple S::*result;
    double kindBonus; // the fixture's bonus of the attack's kind
};

// Distinct kind bonuses so an attack that read the wrong kind shows it.
const Attack attacks[] = {
    {"hit1", &S::hit1dmgpercent, &S::hit1dmg, 20},
    {"hit2", &S::hit2dmgpercent, &S::hit2dmg, 20},
    {"hit3", &S::hit3dmgpercent, &S::hit3dmg, 20},
    {"hit4", &S::hit4dmgpercent, &S::hit4dmg, 20},
    {"hit5", &S::hit5dmgpercent, &S::hit5dmg, 20},
    {"hit6", &S::hit6dmgpercent, &S::hit6dmg, 20},
    {"charged", &S::chargedattackdmgpercent, &S::chargedatkdmg, 30},
    {"spinning", &S::chargedattackspinningdmgpercent, &S::chargedattackspinningdmg, 30},
    {"final", &S::chargedattackfinaldmgpercent, &S::chargedattackfinaldmg, 30},
    {"aim", &S::aimdmgpercent, &S::aimdmg, 30},
    {"plunge", &S::plungedmgpercent, &S::plungedmg, 40},
    {"low plunge", &S::lplungedmgpercent, &S::lplungedmg, 40},
    {"high plunge", &S::hplungedmgpercent, &S::hplungedmg, 40},
};

const Attack &attack(const QString &name)
{
    for (const Attack &a : attacks)
        if (name == QLatin1String(a.name))
            return a;
    qFatal("unknown attack");
}

// Level 60 against 100 with a DEF reduction of 20 (DEF factor 160 / 320 =
// 0.5, and not with the levels swapped or the reduction left out), Physical
// multiplier 0.9, CR 50 and CD 100 (expectation x1.5, crit x2), no addend.
// The multipliers are 100, 110, ..., 220 in table order.
MyHomePageState fixture()
{
    MyHomePageState s;
    s.currentcharacter = QStringLiteral("ganyu");
    s.weapon = QStringLiteral("bow");
    s.weaponref = 1;
    s.level = 60;
    s.enemylv = 100;
    s.enemydefdebuff = 20;
    s.allatk = 1000;
    s.alldef = 800;
    s.allHP = 20000;
    s.allCR = 50;
    s.allCD = 100;
    s.enemyPhysicalres = 0.9;
    s.enemyPyrores = 0.1;
    s.bonusPhysicalDMGpercent = 10;
    s.bonusPyroDMGpercent = 500;
    s.bonusNormalATKDMGpercent = 20;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusPlungeATKDMGpercent = 40;
    s.bonusSkillDMGpercent = 700;
    s.bonusDMGpercent = 5;
    s.echo4pc = false;
    s.yunjinqOn = false;
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %
    int i = 0;
    for (const Attack &a : attacks)
        s.*a.multiplier = 100 + 10 * i++;
    return s;
}

// Bonus, DEF and resistance factors of an attack in the fixture.
double factors(const Attack &a)
{
    return (1 + 0.10 + a.kindBonus / 100 + 0.05) * 0.5 * 0.9;
}

void addAttackRows()
{
    QTest::addColumn<QString>("name");
    for (const Attack &a : attacks)
        QTest::newRow(a.name) << QString::fromLatin1(a.name);
}

} // namespace

class GenericAttacksTest : public QObject {
    Q_OBJECT

private slots:
    void plain_data() { addAttackRows(); }
    void plain()
    {
        QFETCH(QString, name);
        const Attack &a = attack(name);
        MyHomePageState s = fixture();
        computeGenericAttacks(s);
        const double nc = 1000 * (s.*a.multiplier) / 100 * factors(a);
        const DamageTriple &t = s.*a.result;
        QCOMPARE_REL(t.nc, nc);
        QCOMPARE_REL(t.exp, nc * 1.5);
        QCOMPARE_REL(t.c, nc * 2);
    }

    // The expectation's crit rate is capped at 100 and floored at 0.
    void critRate_data()
    {
        QTest::addColumn<double>("critRate");
        QTest::addColumn<double>("expFactor");
        QTest::newRow("130") << 130.0 << 2.0;
        QTest::newRow("100") << 100.0 << 2.0;
        QTest::newRow("20") << 20.0 << 1.2;
        QTest::newRow("0") << 0.0 << 1.0;
        QTest::newRow("-20") << -20.0 << 1.0;
        QTest::newRow("-100") << -100.0 << 1.0;
    }
    void critRate()
    {
        QFETCH(double, critRate);
        QFETCH(double, expFactor);
        MyHomePageState s = fixture();
        s.allCR = critRate;
        computeGenericAttacks(s);
        for (const Attack &a : attacks) {
            const DamageTriple &t = s.*a.result;
            QCOMPARE_REL(t.exp, t.nc * expFactor);
            QCOMPARE_REL(t.c, t.nc * 2);
        }
    }

    // Echoes of an Offering: nothing in the no-crit value, 70 % of ATK in the
    // crit value, 35.28 % (hit 1) or 35.288 % (hits 2 to 6) in the
    // expectation; never on the other attacks.
    void echoes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("expShare");
        QTest::addColumn<double>("critShare");
        QTest::newRow("hit1") << "hit1" << 35.28 << 70.0;
        for (const char *hit : {"hit2", "hit3", "hit4", "hit5", "hit6"})
            QTest::newRow(hit) << hit << 35.288 << 70.0;
        for (const char *other : {"charged", "spinning", "final", "aim", "plunge", "low plunge", "high plunge"})
            QTest::newRow(other) << other << 0.0 << 0.0;
    }
    void echoes()
    {
        QFETCH(QString, name);
        QFETCH(double, expShare);
        QFETCH(double, critShare);
        const Attack &a = attack(name);
        MyHomePageState s = fixture();
        s.echo4pc = true;
        computeGenericAttacks(s);
        const double scaling = 1000 * (s.*a.multiplier) / 100;
        const DamageTriple &t = s.*a.result;
        QCOMPARE_REL(t.nc, scaling * factors(a));
        QCOMPARE_REL(t.exp, (scaling + 1000 * expShare / 100) * factors(a) * 1.5);
        QCOMPARE_REL(t.c, (scaling + 1000 * critShare / 100) * factors(a) * 2);
    }

    // Base amount each addend adds to each attack, the same in all three
    // values: Redhorn at refinement 3 (60 % of DEF) on normal hits and
    // charged forms, Zhongli (1.39 % of HP) on all but the aimed shot, Yun
    // Jin (58.96 % of 2000 DEF) on normal hits only.
    void addends_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("addend");
        QTest::addColumn<double>("added");
        for (const Attack &a : attacks) {
            const QString name = QString::fromLatin1(a.name);
            const bool normal = name.startsWith(u"hit");
            const bool charged = a.kindBonus == 30 && name != u"aim";
            QTest::addRow("%s redhorn", a.name) << name << "redhorn" << (normal || charged ? 480.0 : 0.0);
            QTest::addRow("%s zhongli", a.name) << name << "zhongli" << (name != u"aim" ? 278.0 : 0.0);
            QTest::addRow("%s yunjin", a.name) << name << "yunjin" << (normal ? 1179.2 : 0.0);
        }
    }
    void addends()
    {
        QFETCH(QString, name);
        QFETCH(QString, addend);
        QFETCH(double, added);
        const Attack &a = attack(name);
        MyHomePageState s = fixture();
        if (addend == u"redhorn") {
            s.weapon = QStringLiteral("redhorn");
            s.weaponref = 3;
        } else if (addend == u"zhongli") {
            s.currentcharacter = QStringLiteral("zhongli");
        } else {
            s.yunjinqOn = true;
        }
        computeGenericAttacks(s);
        const double base = 1000 * (s.*a.multiplier) / 100 + added;
        const DamageTriple &t = s.*a.result;
        QCOMPARE_REL(t.nc, base * factors(a));
        QCOMPARE_REL(t.exp, base * factors(a) * 1.5);
        QCOMPARE_REL(t.c, base * factors(a) * 2);
    }

    void immunePhysical()
    {
        MyHomePageState s = fixture();
        s.enemyPhysicalres = 0;
        s.echo4pc = true;
        s.yunjinqOn = true;
        computeGenericAttacks(s);
        for (const Attack &a : attacks)
            QCOMPARE(s.*a.result, DamageTriple{});
    }
};

LUMIVANE_TEST(GenericAttacksTest)
#include "genericattacks_test.moc"
