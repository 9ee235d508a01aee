#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/characterunit.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// Physical factors (x DEF 0.5 x RES 0.8): normal 1.4, charged 1.6, plunge
// 1.7. Pyro factors (x 0.5 x 0.9): normal 1.8, skill 1.8, burst 1.9.
MyHomePageState hutao()
{
    MyHomePageState s = characterFixture(QStringLiteral("hutao"));
    s.allHP = 30000;
    s.bonusPyroDMGpercent = 50;
    s.bonusPhysicalDMGpercent = 10;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusPlungeATKDMGpercent = 40;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    for (double MyHomePageState::*m :
         {&MyHomePageState::hit1dmgpercent, &MyHomePageState::hit2dmgpercent, &MyHomePageState::hit3dmgpercent,
          &MyHomePageState::hit4dmgpercent, &MyHomePageState::hit5dmgpercent,
          &MyHomePageState::chargedattackdmgpercent, &MyHomePageState::plungedmgpercent,
          &MyHomePageState::lplungedmgpercent, &MyHomePageState::hplungedmgpercent,
          &MyHomePageState::bloodblossomdmgpercent, &MyHomePageState::spiritsootherdmgpercent})
        s.*m = 100;
    s.spiritsootherlowhpdmgpercent = 150;
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

const QVariantMap paramita{{"paramitapapilioOn", true}};

} // namespace

class HuTaoTest : public QObject {
    Q_OBJECT
private slots:
    void triples_data()
    {
        tripleColumns();

        QTest::newRow("hit 1 physical") << QVariantMap{} << "hutaohit1dmg" << 1120.0 << 1680.0 << 2240.0;
        QTest::newRow("hit 5 physical") << QVariantMap{} << "hutaohit5dmg" << 1120.0 << 1680.0 << 2240.0;
        QTest::newRow("hit 1 pyro") << paramita << "hutaohit1dmg" << 1620.0 << 2430.0 << 3240.0;
        // Echoes: 35.28 % of ATK (705.6) in the expectation, 70 % (1400) on a crit.
        QTest::newRow("echoes on hit 3")
            << QVariantMap{{"echo4pc", true}} << "hutaohit3dmg" << 1120.0 << 2272.704 << 3808.0;
        QTest::newRow("echoes on hit 5")
            << QVariantMap{{"echo4pc", true}} << "hutaohit5dmg" << 1120.0 << 2272.704 << 3808.0;
        QTest::newRow("yun jin on hit 2")
            << QVariantMap{{"yunjinqOn", true}} << "hutaohit2dmg" << 1780.352 << 2670.528 << 3560.704;
        QTest::newRow("charged physical") << QVariantMap{} << "hutaochargedatkdmg" << 1280.0 << 1920.0 << 2560.0;
        QTest::newRow("no echoes or yun jin on charged")
            << QVariantMap{{"echo4pc", true}, {"yunjinqOn", true}} << "hutaochargedatkdmg" << 1280.0 << 1920.0
            << 2560.0;
        // 2000 x (1 + 0.5 + 0.3 + 0.2) x 0.45
        QTest::newRow("charged pyro") << paramita << "hutaochargedatkdmg" << 1800.0 << 2700.0 << 3600.0;
        QTest::newRow("plunge physical") << QVariantMap{} << "hutaoplungedmg" << 1360.0 << 2040.0 << 2720.0;
        QTest::newRow("high plunge pyro") << paramita << "hutaohplungedmg" << 1890.0 << 2835.0 << 3780.0;
        QTest::newRow("no echoes on plunge")
            << QVariantMap{{"echo4pc", true}} << "hutaolplungedmg" << 1360.0 << 2040.0 << 2720.0;
        QTest::newRow("blood blossom with burst crit rate")
            << QVariantMap{} << "bloodblossomdmg" << 1620.0 << 2916.0 << 3240.0;
        // + 10 % of 30000 HP.
        QTest::newRow("blood blossom c2") << QVariantMap{{"hutaoc2On", true}} << "bloodblossomdmg" << 4050.0
                                          << 7290.0 << 8100.0;
        QTest::newRow("c2 only on blood blossom")
            << QVariantMap{{"hutaoc2On", true}} << "hutaohit1dmg" << 1120.0 << 1680.0 << 2240.0;
        QTest::newRow("burst") << QVariantMap{} << "spiritsootherdmg" << 1710.0 << 3078.0 << 3420.0;
        QTest::newRow("burst at low hp")
            << QVariantMap{{"lowhpOn", true}} << "spiritsootherdmg" << 2565.0 << 4617.0 << 5130.0;
        QTest::newRow("burst reaches crit at CR + burst CR 100")
            << QVariantMap{{"allCR", 70.0}} << "spiritsootherdmg" << 1710.0 << 3420.0 << 3420.0;
        QTest::newRow("hit below crit at CR 70")
            << QVariantMap{{"allCR", 70.0}} << "hutaohit1dmg" << 1120.0 << 1904.0 << 2240.0;
        QTest::newRow("immune to pyro, skill")
            << QVariantMap{{"enemyPyrores", 0.0}} << "bloodblossomdmg" << 0.0 << 0.0 << 0.0;
        QTest::newRow("immune to pyro, pyro hit")
            << QVariantMap{{"enemyPyrores", 0.0}, {"paramitapapilioOn", true}} << "hutaohit4dmg" << 0.0 << 0.0
            << 0.0;
        QTest::newRow("immune to pyro, physical hit")
            << QVariantMap{{"enemyPyrores", 0.0}} << "hutaohit4dmg" << 1120.0 << 1680.0 << 2240.0;
    }

    void triples() { checkTriple(hutao()); }

    void rows_data()
    {
        QTest::addColumn<bool>("paramita");
        QTest::addColumn<int>("children");
        QTest::addColumn<QString>("ncColour");
        QTest::newRow("physical") << false << 8 << swatchColor(Swatch::Grey, 500);
        QTest::newRow("pyro") << true << 10 << swatchColor(Swatch::Red, 200);
    }

    void rows()
    {
        QFETCH(bool, paramita);
        QFETCH(int, children);
        QFETCH(QString, ncColour);
        MyHomePageState s = hutao();
        s.paramitapapilioOn = paramita;
        s.vaporizeDMGpercent = 110.04; // x 1.5 = 165.06
        s.meltDMGpercent = 120.02;     // x 2.0 = 240.04
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &charged = p.normal[0];
        QCOMPARE(charged.row.label, QStringLiteral("Charged Attack Damage:(100.0% )"));
        QCOMPARE(charged.row.ncColour, ncColour);
        QCOMPARE(int(charged.children.size()), children);
        const PanelEntry &hit4 = charged.children[children - 5];
        QCOMPARE(hit4.row.label, QString::fromUtf16(u"4-Hit Damage:(100.0% × 3)"));
        QCOMPARE(hit4.row.ncColour, ncColour);
        QCOMPARE(hit4.row.values, s.hutaohit4dmg);
        QCOMPARE(charged.children.back().row.label, QStringLiteral("High Plunge Damage:(100.0%)"));
        if (paramita) {
            QCOMPARE(charged.children[0].row.label, QStringLiteral("Vaporize:(165.1%)"));
            QCOMPARE(charged.children[0].row.labelColour, swatchColor(Swatch::Red));
            QCOMPARE(charged.children[1].row.label, QStringLiteral("Melt:(240.0%)"));
            QCOMPARE_TRIPLE(charged.children[1].row.values, 1800 * 2.4004, 2700 * 2.4004, 3600 * 2.4004);
        }
        // A row that comes and goes leaves its neighbours' keys alone.
        QCOMPARE(hit4.key, QStringLiteral("hutao/normal/0.5"));

        QCOMPARE(p.skill.size(), 1u);
        QCOMPARE(p.skill[0].kind, PanelEntry::Kind::Row);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Blood Blossom DMG:(100.0%)"));
        QCOMPARE(p.skill[0].row.ncColour, swatchColor(Swatch::Red, 200));
    }

    void burstRowFollowsLowHp_data()
    {
        QTest::addColumn<bool>("lowhp");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("nc");
        QTest::newRow("above half") << false << "Spirit Soother DMG:(100.0%)" << 1710.0;
        QTest::newRow("below half") << true << "Spirit Soother DMG:(150.0%)" << 2565.0;
    }

    void burstRowFollowsLowHp()
    {
        QFETCH(bool, lowhp);
        QFETCH(QString, label);
        QFETCH(double, nc);
        MyHomePageState s = hutao();
        s.lowhpOn = lowhp;
        s.vaporizeDMGpercent = 110.04;
        s.meltDMGpercent = 120.02;
        const CharacterPanels p = computedPanels(s);
        QCOMPARE(p.burst.size(), 1u);
        QCOMPARE(p.burst[0].row.label, label);
        QCOMPARE_REL(p.burst[0].row.values.nc, nc);
        QCOMPARE(p.burst[0].children.size(), 2u);
        QCOMPARE(p.burst[0].children[0].row.label, QStringLiteral("Vaporize:(165.1%)"));
        QCOMPARE_REL(p.burst[0].children[0].row.values.nc, nc * 1.6506);
        QCOMPARE(p.burst[0].children[1].row.label, QStringLiteral("Melt:(240.0%)"));
    }
};

LUMIVANE_TEST(HuTaoTest)
#include "hutao_test.moc"
