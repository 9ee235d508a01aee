/*
 * Checks Yoimiya's damage triples, the total of her skill's attack loop and the rows built from
 * them. One builder sets uneven hit percentages, so that a mixed-up hit shows as a wrong number; a
 * second evens them out, so that a loop total can be read as a count of equal arrows. The tests
 * run the damage calculation directly or through the panels and compare with products written out
 * by hand. The row test relies on the damage triples being left in the state it passed in.
 */
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/characterunit.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// Bonus factors: normal 1 + 0.5 + 0.1 + 0.2 = 1.8, charged 2.0, burst 1.9;
// with DEF 0.5 and Pyro resistance 0.9. A skill hit N scales ATK by
// hitN% x 150%.
MyHomePageState yoimiya()
{
    // ATK 2000, crit rate 50, crit damage 100 and the general 20 % bonus come from the fixture, as
    // does the burst crit rate of 30, which does count for her burst.
    MyHomePageState s = characterFixture(QStringLiteral("yoimiya"));
    s.bonusPyroDMGpercent = 50;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusBurstDMGpercent = 20;
    s.yoimiyacaimdmgpercent = 100;
    s.kindlingdmgpercent = 55;
    s.hit1dmgpercent = 50;
    s.hit2dmgpercent = 60;
    s.hit3dmgpercent = 70;
    s.hit4dmgpercent = 80;
    s.hit5dmgpercent = 90;
    // Multiplies the five hit percentages above for the skill: hit 1 becomes 2000 x 50 % x 150 % =
    // 1500 before bonuses.
    s.teikafiredancebonuspercent = 150;
    s.ryukinsaxifragedmgpercent = 103;
    s.aurousblazedmgpercent = 50;
    // Inputs of the Yun Jin addend: 2000 x (51.46 % + 7.5 %) = 1029.2 + 150. They have no effect
    // on rows that leave yunjinqOn unset.
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

// Every skill hit at 100 % x 100 %: 2000 x 1.8 x 0.45 = 1620 without a crit.
MyHomePageState evenLoop()
{
    MyHomePageState s = yoimiya();
    // Pointers to members let one loop set the five hit fields.
    for (double MyHomePageState::*hit : {&MyHomePageState::hit1dmgpercent, &MyHomePageState::hit2dmgpercent,
                                         &MyHomePageState::hit3dmgpercent, &MyHomePageState::hit4dmgpercent,
                                         &MyHomePageState::hit5dmgpercent})
        s.*hit = 100;
    s.teikafiredancebonuspercent = 100;
    return s;
}

const QVariantMap hunter{{"hunterpassiveOn", true}};

} // namespace

class YoimiyaTest : public QObject {
    Q_OBJECT
private slots:
    void triples_data()
    {
        tripleColumns();

        // 2000 x 2.0 x 0.45; the charged bonus applies, not the normal one.
        QTest::newRow("charged aim") << QVariantMap{} << "yoimiyacaimdmg" << 1800.0 << 2700.0 << 3600.0;
        // 55 % of 2000 x 0.9, for a single arrow.
        QTest::newRow("kindling") << QVariantMap{} << "kindlingarrowdmg" << 990.0 << 1485.0 << 1980.0;
        // The 320 from Hunter's Path takes the charged factor: 320 x 0.9 = 288 more, here and on
        // the kindling arrow.
        QTest::newRow("hunter on charged aim") << hunter << "yoimiyacaimdmg" << 2088.0 << 3132.0 << 4176.0;
        QTest::newRow("hunter on kindling") << hunter << "kindlingarrowdmg" << 1278.0 << 1917.0 << 2556.0;
        // 2000 x 50 % x 150 % = 1500.
        QTest::newRow("skill hit 1") << QVariantMap{} << "teikafiredancehit1dmg" << 1215.0 << 1822.5 << 2430.0;
        // 2000 x 90 % x 150 % = 2700, then x 0.81.
        QTest::newRow("skill hit 5") << QVariantMap{} << "teikafiredancehit5dmg" << 2187.0 << 3280.5 << 4374.0;
        QTest::newRow("hunter not on skill hits")
            << hunter << "teikafiredancehit1dmg" << 1215.0 << 1822.5 << 2430.0;
        // Echoes: 33.13 % of ATK (662.6) in the expectation, 70 % (1400) on a crit.
        QTest::newRow("echoes on skill hit")
            << QVariantMap{{"echo4pc", true}} << "teikafiredancehit1dmg" << 1215.0 << 2627.559 << 4698.0;
        // (1500 + 1179.2) x 0.81 = 2170.152. Unlike the echoes, this addend also raises the
        // no-crit value, so the three values keep the ratio 1 : 1.5 : 2.
        QTest::newRow("yun jin on skill hit")
            << QVariantMap{{"yunjinqOn", true}} << "teikafiredancehit1dmg" << 2170.152 << 3255.228 << 4340.304;
        // Both on every skill hit: 1179.2 in all three, 662.6 more in exp, 1400 more in c.
        const QVariantMap addends{{"echo4pc", true}, {"yunjinqOn", true}};
        // The bases are 2000 x hitN% x 150 %. The factors are 0.81 without a crit, 0.81 x 1.5 =
        // 1.215 expected and 0.81 x 2 = 1.62 on a crit.
        for (const auto &[hit, base] : {std::pair{1, 1500.0}, {2, 1800.0}, {3, 2100.0}, {4, 2400.0}, {5, 2700.0}})
            QTest::addRow("echoes and yun jin on skill hit %d", hit)
                << addends << QStringLiteral("teikafiredancehit%1dmg").arg(hit) << (base + 1179.2) * 0.81
                << (base + 1841.8) * 1.215 << (base + 2579.2) * 1.62;
        QTest::newRow("no echoes on charged aim")
            << QVariantMap{{"echo4pc", true}} << "yoimiyacaimdmg" << 1800.0 << 2700.0 << 3600.0;
        // The burst's crit rate is 50 + 30 = 80, so the expected value is 1761.3 x 1.8, not x 1.5.
        QTest::newRow("no yun jin on burst")
            << QVariantMap{{"yunjinqOn", true}} << "ryukinsaxifragedmg" << 1761.3 << 3170.34 << 3522.6;
        // 103 % of 2000 x 1.9 x 0.45.
        QTest::newRow("burst") << QVariantMap{} << "ryukinsaxifragedmg" << 1761.3 << 3170.34 << 3522.6;
        QTest::newRow("burst lantern") << QVariantMap{} << "aurousblazedmg" << 855.0 << 1539.0 << 1710.0;
        // 75 + 30 makes 105, which must count as 100, so the expected value equals the crit value.
        QTest::newRow("burst reaches crit at CR + burst CR 100")
            << QVariantMap{{"allCR", 75.0}} << "aurousblazedmg" << 855.0 << 1710.0 << 1710.0;
    }

    void triples() { checkTriple(yoimiya()); }

    void loopCountsHitsOneAndFourTwice()
    {
        MyHomePageState s = evenLoop();
        characterUnit(u"yoimiya")->computeDamage(s);
        // Two of hit 1, one each of hits 2 and 3, two of hit 4 and one of hit 5 make seven equal
        // arrows.
        QCOMPARE_TRIPLE(s.teikafiredanceallhitdmg, 7 * 1620.0, 7 * 2430.0, 7 * 3240.0);
    }

    void vaporizedLoop_data()
    {
        QTest::addColumn<double>("vaporize");
        QTest::addColumn<double>("arrows"); // the loop in no-crit skill hits
        // Without vaporize, one hit 1, hit 2 and both hits 4 remain: 1 + 1 + 2 = 4. The vaporized
        // arrows are multiplied by 0 and do not fall back to plain damage.
        QTest::newRow("no vaporize: the vaporized arrows count 0") << 0.0 << 4.0;
        // h1 x 2.5 + h2 + h3 x 1.5 + h4 x 2 + h5 x 1.5
        QTest::newRow("vaporize 100") << 100.0 << 8.5;
    }

    void vaporizedLoop()
    {
        QFETCH(double, vaporize);
        QFETCH(double, arrows);
        MyHomePageState s = evenLoop();
        s.vaporizeDMGpercent = vaporize;
        const CharacterPanels p = computedPanels(s);
        // The vaporized total is the first child of the skill's loop tile.
        const PanelEntry &loop = p.skill.at(0).children.at(0);
        QCOMPARE_TRIPLE(loop.row.values, arrows * 1620, arrows * 2430, arrows * 3240);
    }

    void rows()
    {
        MyHomePageState s = yoimiya();
        s.vaporizeDMGpercent = 110.04; // x 1.5 = 165.06
        s.meltDMGpercent = 120.02;     // x 2.0 = 240.04
        const CharacterPanels p = computedPanels(s);

        // A gap entry takes up an index of its own, so the kindling row sits at 2, not 1.
        QCOMPARE(p.normal.size(), 3u);
        const PanelEntry &aim = p.normal[0];
        QCOMPARE(aim.row.label, QStringLiteral("Charged Aim Shoot Damage:(100.0%)"));
        QCOMPARE(aim.row.ncColour, swatchColor(Swatch::Red, 200));
        QCOMPARE(aim.children.size(), 9u);
        QCOMPARE(aim.children[0].row.label, QString::fromUtf16(u"1-Hit Damage:(50.0% × 2)"));
        QCOMPARE(aim.children[1].row.label, QStringLiteral("2-Hit Damage:(60.0%)"));
        QCOMPARE(aim.children[3].row.label, QString::fromUtf16(u"4-Hit Damage:(80.0% × 2)"));
        QCOMPARE(aim.children[3].row.ncColour, swatchColor(Swatch::Grey, 500));
        QCOMPARE(p.normal[1].kind, PanelEntry::Kind::Gap);
        QCOMPARE(p.normal[2].kind, PanelEntry::Kind::Row);
        QCOMPARE(p.normal[2].row.label, QString::fromUtf16(u"Kindling Arrow:(55.0% × 3)"));
        // The x 3 stands in the label alone; the values remain those of one arrow.
        QCOMPARE(p.normal[2].row.values, s.kindlingarrowdmg);

        QCOMPARE(p.skill.size(), 1u);
        const PanelEntry &loop = p.skill[0];
        QCOMPARE(loop.row.label,
                 QStringLiteral("Teika Fire Dance/per loop:(150.0%)Normal Attack Damage"));
        QCOMPARE(loop.row.ncColour, swatchColor(Swatch::Red, 500));
        QCOMPARE(loop.row.values, s.teikafiredanceallhitdmg);
        // The vaporized loop comes first and the five hits follow, so hit N is at index N here,
        // while under the charged shot it is at N - 1.
        QCOMPARE(loop.children.size(), 6u);
        QCOMPARE(loop.children[0].row.label, QStringLiteral("Vaporize(147Type):(165.1%)"));
        QCOMPARE(loop.children[0].row.labelColour, swatchColor(Swatch::Red, 900));
        const PanelEntry &hit1 = loop.children[1];
        QCOMPARE(hit1.kind, PanelEntry::Kind::Tile);
        QCOMPARE(hit1.row.label, QString::fromUtf16(u"1-Hit Damage:(50.0% × 150.0% × 2)"));
        QCOMPARE(hit1.children.size(), 1u);
        QCOMPARE(hit1.children[0].row.label, QStringLiteral("Vaporize:(165.1%)"));
        QCOMPARE(hit1.children[0].row.labelColour, swatchColor(Swatch::Red, 900));
        // Labels round 165.06 to 165.1, but the damage uses 1.6506.
        QCOMPARE_TRIPLE(hit1.children[0].row.values, 1215 * 1.6506, 1822.5 * 1.6506, 2430 * 1.6506);
        // Hits fired once close the bracket before the skill factor; hits 1 and 4, fired twice,
        // keep both factors inside it.
        QCOMPARE(loop.children[2].row.label, QString::fromUtf16(u"2-Hit Damage:(60.0%)×150.0%"));
        QCOMPARE(loop.children[4].row.label, QString::fromUtf16(u"4-Hit Damage:(80.0% × 150.0% × 2)"));

        QCOMPARE(p.burst.size(), 2u);
        // Both burst entries carry the two reactions in the same order, vaporize at 1.5 and melt
        // at 2.0 times their own percentages.
        for (const PanelEntry &t : p.burst) {
            QCOMPARE(t.children.size(), 2u);
            QCOMPARE(t.children[0].row.label, QStringLiteral("Vaporize:(165.1%)"));
            QCOMPARE(t.children[1].row.label, QStringLiteral("Melt:(240.0%)"));
            QCOMPARE(t.children[1].row.labelColour, swatchColor(Swatch::Red));
            QCOMPARE(t.children[1].row.ncColour, swatchColor(Swatch::Red, 200));
        }
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Ryukin Saxifrage:(103.0%)"));
        QCOMPARE(p.burst[1].row.label, QStringLiteral("Aurous Blaze:(50.0%)"));
        QCOMPARE_TRIPLE(p.burst[1].children[1].row.values, 855 * 2.4004, 1539 * 2.4004, 1710 * 2.4004);
    }
};

LUMIVANE_TEST(YoimiyaTest)
#include "yoimiya_test.moc"
