/*
 * Checks a character's damage numbers, and the panel rows that display them, against values worked
 * out by hand. hutao() builds a state with known inputs; a data row overrides a few of its fields
 * and names the non-crit, expected and crit values that should follow. The panel tests start from
 * the same state, set their toggles and percentages first and only then call computedPanels(),
 * whose result they read for labels, colours, order and values. The expected numbers rest on
 * hutao() and on characterFixture() together, so a change to either moves many rows at once.
 */
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/characterunit.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// Bonus factors x DEF 0.5 x RES: Physical (RES 0.8) normal 1.4 x 0.4 = 0.56,
// charged 1.6 x 0.4 = 0.64, plunge 1.7 x 0.4 = 0.68; Pyro (RES 0.9) normal
// 1.8 x 0.45 = 0.81, charged 0.9, plunge 0.945, skill 0.81, burst 0.855.
// Multipliers: hits 1 to 5 101 to 105, charged 106, plunges 107 to 109,
// Blood Blossom 110, burst 111.
MyHomePageState hutao()
{
    using S = MyHomePageState;
    // The expected values also need inputs that are not set below and so come from the fixture:
    // 2000 ATK, 50 % crit rate, 100 % crit DMG and a general 20 % damage bonus. A plain hit thus
    // expects x 1.5 (1 + 0.5 x 1) on average and x 2 on a crit.
    S s = characterFixture(QStringLiteral("hutao"));
    s.allHP = 30000;
    // Bonuses are summed before they multiply. For the burst that is 1 + 0.5 Pyro + 0.2 burst +
    // 0.2 from the fixture = 1.9, and 1.9 x 0.45 = 0.855.
    s.bonusPyroDMGpercent = 50;
    s.bonusPhysicalDMGpercent = 10;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusPlungeATKDMGpercent = 40;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    // The numbers follow the order of this list, from 101 up in steps of one, so moving a member
    // changes the values its rows must expect. As no two share a number, a formula that reads the
    // wrong multiplier gives a different product.
    distinctMultipliers(s, {&S::hit1dmgpercent, &S::hit2dmgpercent, &S::hit3dmgpercent, &S::hit4dmgpercent,
                            &S::hit5dmgpercent, &S::chargedattackdmgpercent, &S::plungedmgpercent,
                            &S::lplungedmgpercent, &S::hplungedmgpercent, &S::bloodblossomdmgpercent,
                            &S::spiritsootherdmgpercent});
    s.spiritsootherlowhpdmgpercent = 150;
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

const QVariantMap paramita{{"paramitapapilioOn", true}};

} // namespace

// QTest pairs a test with its data by name: triples_data() fills the table, then triples() runs
// once per row. Renaming one without the other separates the test from its rows.
class HuTaoTest : public QObject {
    Q_OBJECT
private slots:
    void triples_data()
    {
        tripleColumns();

        QTest::newRow("hit 1 physical") << QVariantMap{} << "hutaohit1dmg" << 2020 * 0.56 << 2020 * 0.84 << 2020 * 1.12;
        QTest::newRow("hit 5 physical") << QVariantMap{} << "hutaohit5dmg" << 2100 * 0.56 << 2100 * 0.84 << 2100 * 1.12;
        QTest::newRow("hit 1 pyro") << paramita << "hutaohit1dmg" << 2020 * 0.81 << 2020 * 1.215 << 2020 * 1.62;
        // Yun Jin adds 1179.2 to all three; Echoes 35.28 % of ATK (705.6) to
        // the expectation and 70 % (1400) to the crit: on every normal hit.
        const QVariantMap addends{{"echo4pc", true}, {"yunjinqOn", true}};
        // The addends join the base before the factors apply, so they are scaled too. Hit 1 in
        // expectation is (2020 + 1179.2 + 705.6) x 0.84, or 3904.8 x 0.84.
        for (const auto &[hit, base] : {std::pair{1, 2020.0}, {2, 2040.0}, {3, 2060.0}, {4, 2080.0}, {5, 2100.0}})
            QTest::addRow("echoes and yun jin on hit %d", hit)
                << addends << QStringLiteral("hutaohit%1dmg").arg(hit) << (base + 1179.2) * 0.56
                << (base + 1884.8) * 0.84 << (base + 2579.2) * 1.12;
        QTest::newRow("echoes and yun jin on a pyro hit")
            << QVariantMap{{"echo4pc", true}, {"yunjinqOn", true}, {"paramitapapilioOn", true}} << "hutaohit4dmg"
            << 3259.2 * 0.81 << 3964.8 * 1.215 << 4659.2 * 1.62;
        QTest::newRow("charged physical") << QVariantMap{} << "hutaochargedatkdmg" << 2120 * 0.64 << 2120 * 0.96
                                          << 2120 * 1.28;
        QTest::newRow("no echoes or yun jin on charged")
            << addends << "hutaochargedatkdmg" << 2120 * 0.64 << 2120 * 0.96 << 2120 * 1.28;
        // 2000 x 1.06 x (1 + 0.5 + 0.3 + 0.2) x 0.45
        QTest::newRow("charged pyro") << paramita << "hutaochargedatkdmg" << 2120 * 0.9 << 2120 * 1.35 << 2120 * 1.8;
        QTest::newRow("plunge physical") << QVariantMap{} << "hutaoplungedmg" << 2140 * 0.68 << 2140 * 1.02
                                         << 2140 * 1.36;
        QTest::newRow("high plunge pyro") << paramita << "hutaohplungedmg" << 2180 * 0.945 << 2180 * 1.4175
                                          << 2180 * 1.89;
        QTest::newRow("no echoes or yun jin on low plunge")
            << addends << "hutaolplungedmg" << 2160 * 0.68 << 2160 * 1.02 << 2160 * 1.36;
        // The burst crit rate of 30 % from the fixture is added to the general 50 %, so the
        // expectation is 0.81 x (1 + 0.8) = 1.458, while the crit value keeps its x 2.
        QTest::newRow("blood blossom with burst crit rate")
            << QVariantMap{} << "bloodblossomdmg" << 2200 * 0.81 << 2200 * 1.458 << 2200 * 1.62;
        // + 10 % of 30000 HP.
        QTest::newRow("blood blossom c2") << QVariantMap{{"hutaoc2On", true}} << "bloodblossomdmg" << 5200 * 0.81
                                          << 5200 * 1.458 << 5200 * 1.62;
        QTest::newRow("c2 only on blood blossom")
            << QVariantMap{{"hutaoc2On", true}} << "hutaohit1dmg" << 2020 * 0.56 << 2020 * 0.84 << 2020 * 1.12;
        QTest::newRow("burst") << QVariantMap{} << "spiritsootherdmg" << 2220 * 0.855 << 2220 * 1.539 << 2220 * 1.71;
        QTest::newRow("burst at low hp")
            << QVariantMap{{"lowhpOn", true}} << "spiritsootherdmg" << 2565.0 << 4617.0 << 5130.0;
        // 70 + 30 makes every burst a crit, so expectation and crit value coincide. A normal hit
        // gets no such extra and stays at 0.56 x 1.7 = 0.952.
        QTest::newRow("burst reaches crit at CR + burst CR 100")
            << QVariantMap{{"allCR", 70.0}} << "spiritsootherdmg" << 2220 * 0.855 << 2220 * 1.71 << 2220 * 1.71;
        QTest::newRow("hit below crit at CR 70")
            << QVariantMap{{"allCR", 70.0}} << "hutaohit1dmg" << 2020 * 0.56 << 2020 * 0.952 << 2020 * 1.12;
        // Zero damage is expected at zero, so the field works as the share of damage let through
        // (0.9 by default), not as the share resisted.
        QTest::newRow("immune to pyro, skill")
            << QVariantMap{{"enemyPyrores", 0.0}} << "bloodblossomdmg" << 0.0 << 0.0 << 0.0;
        QTest::newRow("immune to pyro, pyro hit")
            << QVariantMap{{"enemyPyrores", 0.0}, {"paramitapapilioOn", true}} << "hutaohit4dmg" << 0.0 << 0.0
            << 0.0;
        QTest::newRow("immune to pyro, physical hit")
            << QVariantMap{{"enemyPyrores", 0.0}} << "hutaohit4dmg" << 2080 * 0.56 << 2080 * 0.84 << 2080 * 1.12;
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
        // The second decimal separates display from calculation: the label rounds 240.04 to
        // 240.0%, while the row's values are multiplied by the full 2.4004. For the non-crit
        // charged hit that is 2120 x 0.9 = 1908, times 2.4004.
        s.vaporizeDMGpercent = 110.04; // x 1.5 = 165.06
        s.meltDMGpercent = 120.02;     // x 2.0 = 240.04
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &charged = p.normal[0];
        QCOMPARE(charged.row.label, QStringLiteral("Charged Attack Damage:(106.0% )"));
        QCOMPARE(charged.row.ncColour, ncColour);
        QCOMPARE(int(charged.children.size()), children);
        // Counting from the end finds hit 4 in both layouts, since hit 5 and three plunges follow
        // it. It is index 3 of 8 when physical, and index 5 of 10 when Vaporize and Melt come
        // first.
        const PanelEntry &hit4 = charged.children[children - 5];
        QCOMPARE(hit4.row.label, QString::fromUtf16(u"4-Hit Damage:(104.0% × 3)"));
        QCOMPARE(hit4.row.ncColour, ncColour);
        QCOMPARE(hit4.row.values, s.hutaohit4dmg);
        QCOMPARE(charged.children.back().row.label, QStringLiteral("High Plunge Damage:(109.0%)"));
        if (paramita) {
            QCOMPARE(charged.children[0].row.label, QStringLiteral("Vaporize:(165.1%)"));
            QCOMPARE(charged.children[0].row.labelColour, swatchColor(Swatch::Red));
            QCOMPARE(charged.children[1].row.label, QStringLiteral("Melt:(240.0%)"));
            QCOMPARE_TRIPLE(charged.children[1].row.values, 1908 * 2.4004, 2862 * 2.4004, 3816 * 2.4004);
        }
        // A row that comes and goes leaves its neighbours' keys alone.
        QCOMPARE(hit4.key, QStringLiteral("hutao/normal/0.5"));

        QCOMPARE(p.skill.size(), 1u);
        QCOMPARE(p.skill[0].kind, PanelEntry::Kind::Row);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Blood Blossom DMG:(110.0%)"));
        QCOMPARE(p.skill[0].row.ncColour, swatchColor(Swatch::Red, 200));
    }

    void burstRowFollowsLowHp_data()
    {
        QTest::addColumn<bool>("lowhp");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("nc");
        QTest::newRow("above half") << false << "Spirit Soother DMG:(111.0%)" << 1898.1;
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
        // paramitapapilioOn is not set here, yet both reaction rows are expected, because the
        // burst is Pyro without it.
        QCOMPARE(p.burst[0].children.size(), 2u);
        QCOMPARE(p.burst[0].children[0].row.label, QStringLiteral("Vaporize:(165.1%)"));
        QCOMPARE_REL(p.burst[0].children[0].row.values.nc, nc * 1.6506);
        QCOMPARE(p.burst[0].children[1].row.label, QStringLiteral("Melt:(240.0%)"));
    }
};

LUMIVANE_TEST(HuTaoTest)
#include "hutao_test.moc"
