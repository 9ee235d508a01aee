/*
 * Checks the damage figures, panels, option chips and switches of one character on the main page.
 * A shared state with round bonuses and multipliers feeds the damage rows, whose expected values
 * are written as products so that each factor can be followed. The panel cases run
 * computedPanels() on that state and compare labels, colours and reaction rows. The last cases
 * turn to the stat pass: which switches count for which current character, and how constellation 6
 * acts on the Pyronado.
 */
#include "core/data/roster.h"
#include "core/data/talents.h"
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/charactertile.h"
#include "main_screen/characters/characterunit.h"
#include "main_screen/handlers/handlers.h"
#include "main_screen/stats/buildpass.h"
#include "main_screen/stats/phases.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

using S = MyHomePageState;

// Bonus factors with Pyro 30: skill 1 + 0.3 + 0.1 + 0.2 = 1.6, burst 1.7,
// no kind 1.5; with DEF 0.5 and Pyro resistance 0.9: 0.72, 0.765 and 0.675.
// Every attack of hers crits at CR 50 + burst CR 30. Guoba 101 %, Pyronado
// 102 % and its swings 103, 50 and 200 % of 2000 ATK.
MyHomePageState xiangling()
{
    // The fixture state supplies what is not set here: the ATK of 2000, the crit values, the DEF
    // and resistance factors, and the last 0.2 in each bonus sum above. Changing the fixture moves
    // all the expected numbers below.
    MyHomePageState s = characterFixture(QStringLiteral("xiangling"));
    s.bonusPyroDMGpercent = 30;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    // None of the damage rows below should pick this up. If Oil Meets Fire wrongly took it, its
    // factor would be 1.9 and not 1.5, giving 1282.5 where 1012.5 is expected.
    s.bonusNormalATKDMGpercent = 40;
    s.guobaattackdmgpercent = 101;
    s.pyronadodmgpercent = 102;
    s.pyronado1hitswingdmgpercent = 103;
    s.pyronado2hitswingdmgpercent = 50;
    s.pyronado3hitswingdmgpercent = 200;
    return s;
}

// The stat pass put constellation 6's 15 points into the Pyro bonus.
const QVariantMap c6{{"xianglingc6On", true}, {"bonusPyroDMGpercent", 45.0}};

} // namespace

class XianglingTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        // Each entry ties a state field to its key in the talent data. The letter groups them: 'n'
        // for normal, charged and plunge attacks, 's' for Guoba and 'b' for the Pyronado.
        talentMultiplierRows({
            {&MyHomePageState::hit1dmgpercent, u"1hitDMG", 'n'},
            {&MyHomePageState::hit4dmgpercent, u"4hitDMG", 'n'},
            {&MyHomePageState::chargedattackdmgpercent, u"ChargedAttackDMG", 'n'},
            {&MyHomePageState::lplungedmgpercent, u"LPlungeDMG", 'n'},
            {&MyHomePageState::guobaattackdmgpercent, u"Guoba Attack DMG", 's'},
            {&MyHomePageState::pyronadodmgpercent, u"Pyronado DMG", 'b'},
            {&MyHomePageState::pyronado1hitswingdmgpercent, u"Pyronado 1hit Swing DMG", 'b'},
            {&MyHomePageState::pyronado2hitswingdmgpercent, u"Pyronado 2hit Swing DMG", 'b'},
            {&MyHomePageState::pyronado3hitswingdmgpercent, u"Pyronado 3hit Swing DMG", 'b'},
        });
    }

    void multipliers() { checkTalentMultiplierRow(QStringLiteral("xiangling")); }

    void triples_data()
    {
        tripleColumns();

        // The three values are the hit without crit, the average and the crit. Crit rate 50 + 30
        // gives 0.8 and a crit doubles the hit, so 0.72 becomes 0.72 x 1.8 = 1.296 and 0.72 x 2 =
        // 1.44.
        QTest::newRow("guoba") << QVariantMap{} << "guobaattackdmg" << 2020 * 0.72 << 2020 * 1.296 << 2020 * 1.44;
        QTest::newRow("pyronado") << QVariantMap{} << "pyronadodmg" << 2040 * 0.765 << 2040 * 1.377 << 2040 * 1.53;
        QTest::newRow("swing 1") << QVariantMap{} << "pyronado1hitswingdmg" << 2060 * 0.765 << 2060 * 1.377
                                 << 2060 * 1.53;
        // 50 % of 2000 is 1000, times 0.765 makes 765; the average is 765 x 1.8 = 1377 and the
        // crit 1530.
        QTest::newRow("swing 2") << QVariantMap{} << "pyronado2hitswingdmg" << 765.0 << 1377.0 << 1530.0;
        QTest::newRow("swing 3") << QVariantMap{} << "pyronado3hitswingdmg" << 3060.0 << 5508.0 << 6120.0;
        // 75 % of 2000 x 1.5 x 0.45.
        QTest::newRow("oil meets fire") << QVariantMap{} << "oilmeetsfiredmg" << 1012.5 << 1822.5 << 2025.0;
        // The figure is worked out whether or not the constellation is on. The switch decides
        // whether the panel shows it, see normalPanel().
        QTest::newRow("oil meets fire without its switch too")
            << QVariantMap{{"xianglingc2On", false}} << "oilmeetsfiredmg" << 1012.5 << 1822.5 << 2025.0;
        // All three kind bonuses are raised to 90 and the result must stay the same as in the
        // plain row.
        QTest::newRow("oil meets fire takes no kind bonus")
            << QVariantMap{{"bonusNormalATKDMGpercent", 90.0}, {"bonusSkillDMGpercent", 90.0},
                           {"bonusBurstDMGpercent", 90.0}}
            << "oilmeetsfiredmg" << 1012.5 << 1822.5 << 2025.0;
        // The Pyro bonus is 45 here, and the spinning hit takes the 15 points off again: 1 + 0.45
        // - 0.15 + 0.2 + 0.2 = 1.7, the same 0.765 as without the constellation.
        QTest::newRow("c6: pyronado gives the bonus back") << c6 << "pyronadodmg" << 2040 * 0.765 << 2040 * 1.377
                                                            << 2040 * 1.53;
        // (1 + 0.45 + 0.2 + 0.2) x 0.45 = 0.8325; the skill's 1.75 x 0.45 = 0.7875.
        QTest::newRow("c6: swings keep it") << c6 << "pyronado1hitswingdmg" << 2060 * 0.8325 << 2060 * 1.4985
                                            << 2060 * 1.665;
        QTest::newRow("c6: guoba keeps it") << c6 << "guobaattackdmg" << 2020 * 0.7875 << 2020 * 1.4175
                                            << 2020 * 1.575;
        // The extra 30 of burst crit rate counts for the skill too: 60 + 30 = 90 gives 0.72 x 1.9
        // = 1.368 on average.
        QTest::newRow("guoba at CR + burst CR 90")
            << QVariantMap{{"allCR", 60.0}} << "guobaattackdmg" << 2020 * 0.72 << 2020 * 1.368 << 2020 * 1.44;
        // 70 + 30 reaches 100, so the average equals the crit value.
        QTest::newRow("oil meets fire reaches crit at 100")
            << QVariantMap{{"allCR", 70.0}} << "oilmeetsfiredmg" << 1012.5 << 2025.0 << 2025.0;
        // Both switches are on, and yet nothing may be added to the blast: the triple is that of
        // the plain row.
        QTest::newRow("no addends")
            << QVariantMap{{"echo4pc", true}, {"yunjinqOn", true}} << "oilmeetsfiredmg" << 1012.5 << 1822.5
            << 2025.0;
        // The field is the factor that damage is multiplied by, 0.9 in the fixture, and not the
        // resistance itself. Zero therefore means that no damage gets through.
        QTest::newRow("immune to pyro")
            << QVariantMap{{"enemyPyrores", 0.0}} << "pyronado3hitswingdmg" << 0.0 << 0.0 << 0.0;
    }

    // The state is built anew for each row, so the fields one row changes cannot reach the next.
    void triples() { checkTriple(xiangling()); }

    void normalPanel_data()
    {
        // Constellation 2 adds two children to the loop entry: the blast and its Vaporize row.
        QTest::addColumn<bool>("c2");
        QTest::addColumn<int>("children");
        QTest::newRow("c2 off") << false << 9;
        QTest::newRow("c2 on") << true << 11;
    }

    void normalPanel()
    {
        QFETCH(bool, c2);
        QFETCH(int, children);
        MyHomePageState s = xiangling();
        s.xianglingc2On = c2;
        s.vaporizeDMGpercent = 110.04; // x 1.5 = 165.06
        // Numbers that no formula here would give, set directly to show that the loop row passes
        // this triple on unchanged.
        s.natkalldmg = {10, 20, 30};
        s.hit4dmgpercent = 16.4;
        s.chargedattackdmgpercent = 141.5;
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &loop = p.normal[0];
        QCOMPARE(loop.row.label, QStringLiteral("Normal Attack Damage/per loop:(100%)"));
        QCOMPARE(loop.row.values, (DamageTriple{10, 20, 30}));
        QCOMPARE(int(loop.children.size()), children);
        // The multiplier of this hit is not set in this test, so it prints 0.0%. What counts is
        // the "× 2" for the number of strikes.
        QCOMPARE(loop.children[2].row.label, QString::fromUtf16(u"3-Hit Damage:(0.0% × 2)"));
        QCOMPARE(loop.children[3].row.label, QString::fromUtf16(u"4-Hit Damage:(16.4% × 4)"));
        QCOMPARE(loop.children[5].row.label, QString::fromUtf16(u"Charged Attack Damage:(141.5% × 3)"));
        QCOMPARE(loop.children[5].row.ncColour, swatchColor(Swatch::Grey, 500));
        // The last of the nine fixed children. The two rows of constellation 2 follow at 9 and 10,
        // so a new child before them would shift these indexes.
        QCOMPARE(loop.children[8].row.label, QStringLiteral("High Plunge Damage:(0.0%)"));
        if (c2) {
            const DamageRow &oil = loop.children[9].row;
            QCOMPARE(oil.label, QStringLiteral("Oil Meets Fire Damage:(75%)"));
            QCOMPARE(oil.labelColour, kBlack);
            QCOMPARE(oil.ncColour, swatchColor(Swatch::Red, 500));
            QCOMPARE(oil.values, s.oilmeetsfiredmg);
            // Reacts on the blast, not on the loop total.
            const DamageRow &vaporize = loop.children[10].row;
            // 110.04 x 1.5 = 165.06 is rounded to 165.1 in the label only; the values below use
            // the full 1.6506.
            QCOMPARE(vaporize.label, QStringLiteral("Vaporize:(165.1%)"));
            QCOMPARE(vaporize.labelColour, swatchColor(Swatch::Red));
            QCOMPARE(vaporize.cColour, swatchColor(Swatch::Red, 900));
            QCOMPARE_TRIPLE(vaporize.values, 1012.5 * 1.6506, 1822.5 * 1.6506, 2025 * 1.6506);
        }
    }

    void skillAndBurstPanels()
    {
        MyHomePageState s = xiangling();
        s.vaporizeDMGpercent = 110.04;
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.skill.size(), 1u);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Guoba Attack Damage:(101.0%)"));
        QCOMPARE(p.skill[0].row.expColour, swatchColor(Swatch::Red, 700));
        QCOMPARE(p.skill[0].children.size(), 1u);
        // Guoba's hit has a single child, its Vaporize row: each of the three values times 1.6506.
        QCOMPARE_TRIPLE(p.skill[0].children[0].row.values, 2020 * 0.72 * 1.6506, 2020 * 1.296 * 1.6506, 2020 * 1.44 * 1.6506);

        QCOMPARE(p.burst.size(), 1u);
        const PanelEntry &pyronado = p.burst[0];
        QCOMPARE(pyronado.row.label, QStringLiteral("Pyronado Damage:(102.0%)"));
        QCOMPARE(pyronado.children.size(), 7u);
        // A Vaporize row follows each hit. Index 0 reacts on the Pyronado row itself, and 2, 4 and
        // 6 on the swing just before them.
        const QStringList labels{"Vaporize:(165.1%)",
                                 "Pyronado 1hit Swing Damage:(103.0%)",
                                 "Vaporize:(165.1%)",
                                 "Pyronado 2hit Swing Damage:(50.0%)",
                                 "Vaporize:(165.1%)",
                                 "Pyronado 3hit Swing Damage:(200.0%)",
                                 "Vaporize:(165.1%)"};
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(pyronado.children[i].row.label, labels[i]);
        QCOMPARE_REL(pyronado.children[0].row.values.nc, 2040 * 0.765 * 1.6506);
        QCOMPARE_REL(pyronado.children[2].row.values.nc, 2060 * 0.765 * 1.6506);
        QCOMPARE_REL(pyronado.children[4].row.values.nc, 765 * 1.6506);
        // This one looks at the crit value, 6120, where the three above look at the hit without
        // crit.
        QCOMPARE_REL(pyronado.children[6].row.values.c, 6120 * 1.6506);
        QCOMPARE(pyronado.children[6].row.labelColour, swatchColor(Swatch::Red));
    }

    void options_data()
    {
        controlColumns();
        QTest::newRow("passive") << "xiangling/flagchip:bewareitssuperhotOn" << "bewareitssuperhotOn"
                                 << "Beware,It's Super Hot:Picking up a chili pepper ATK + 10% for 10s";
        QTest::newRow("c1") << "xiangling/flagchip:xianglingc1On" << "xianglingc1On"
                            << "Constellation1: Enemies hit by Guoba Attack Pyro RES - 15% for 6s";
        QTest::newRow("c2") << "xiangling/flagchip:xianglingc2On" << "xianglingc2On"
                            << "Constellation2: Last Normal Attack applies 75% ATK AoE Pyro DMG";
        QTest::newRow("c6") << "xiangling/flagchip:xianglingc6On" << "xianglingc6On"
                            << "Constellation6:For the duration of Pyronado all member + 15% Pyro DMG Bonus";
    }

    void options()
    {
        const ControlDescriptor &c = checkFlagChip(QStringLiteral("xiangling"), QStringLiteral("xingqiu"), swatchColor(Swatch::Red, 300));
        // checkFlagChip() hands back the descriptor it has checked, so the layout can be tested as
        // well: each of her chips asks for a line of its own.
        QVERIFY(c.line == LineBreak::Own);
    }

    // Her switches count only while she is current.
    void switches_data()
    {
        // The chili and constellation 1 switches each have a second row with another current
        // character, for whom the watched field must not change.
        switchColumns();
        QTest::newRow("chili, xiangling") << QVariantMap{{"bewareitssuperhotOn", true}} << "xiangling" << "allatk"
                                          << true;
        QTest::newRow("chili, hutao") << QVariantMap{{"bewareitssuperhotOn", true}} << "hutao" << "allatk" << false;
        QTest::newRow("c1, xiangling") << QVariantMap{{"xianglingc1On", true}} << "xiangling" << "enemyPyrores"
                                       << true;
        QTest::newRow("c1, yoimiya") << QVariantMap{{"xianglingc1On", true}} << "yoimiya" << "enemyPyrores"
                                     << false;
        QTest::newRow("c6, xiangling") << QVariantMap{{"xianglingc6On", true}} << "xiangling"
                                       << "bonusPyroDMGpercent" << true;
    }

    void switches() { checkSwitch(); }

    // Through the whole pass the spinning Pyronado's factor ignores c6.
    void c6ThroughThePass()
    {
        // The first of the pair is the pass without the switch and the second the pass with it;
        // swapping the names would turn the last check round.
        const auto [off, on] = passWithAndWithout(QVariantMap{{"xianglingc6On", true}}, u"xiangling");
        // The pass adds 15 points and the formula takes them off again, so the two results may
        // differ in the last digits. That is why the comparison is relative.
        QCOMPARE_REL(on.pyronadodmg.nc, off.pyronadodmg.nc);
        // Shows that the switch did reach the pass. Without this check, the equality above would
        // also hold if constellation 6 did nothing at all.
        QVERIFY(on.pyronado1hitswingdmg.nc > off.pyronado1hitswingdmg.nc);
    }
};

// As this Q_OBJECT class is declared in a .cpp file, the .moc include must stay below the class.
LUMIVANE_TEST(XianglingTest)
#include "xiangling_test.moc"
