/*
 * Checks Xingqiu's talent multipliers, the damage of his skill and burst, the rows of his panels,
 * and his three switches. The damage and panel tests start from xingqiu(), whose round multipliers
 * make the expected values easy to follow. The multiplier, option and switch tests go through
 * shared checks that read the current data row, so their _data slots mainly list names and
 * expected outcomes. The panel tests also plant triples and percentages in the state to see them
 * come out in the right rows.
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

// Bonus factors with Hydro 30: skill 1 + 0.3 + 0.1 + 0.2 = 1.6, burst 1.7;
// with DEF 0.5 and Hydro resistance 0.9. Every attack of his crits at
// CR 50 + burst CR 30.
MyHomePageState xingqiu()
{
    // The expected values rest on 2000 ATK, crit damage 100 and a 20 % general bonus that the
    // fixture brings along; the bonuses below come on top of those.
    MyHomePageState s = characterFixture(QStringLiteral("xingqiu"));
    s.bonusHydroDMGpercent = 30;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    // Must not reach the skill or the burst. If the skill took it, its factor would be 2.0 and
    // rainscreen 1 would deal 1800 instead of 1440.
    s.bonusNormalATKDMGpercent = 40;
    s.fatalrainscreen1hitdmgpercent = 100;
    s.fatalrainscreen2hitdmgpercent = 200;
    s.raincutterdmgpercent = 50;
    return s;
}

} // namespace

class XingqiuTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        // These rows carry no percentages, unlike a plain list of expected numbers: they tie a
        // state field to a talent label. The letter is n for the hits, the charged attack and the
        // plunge, s for the skill and b for the burst.
        talentMultiplierRows({
            {&MyHomePageState::hit1dmgpercent, u"1hitDMG", 'n'},
            {&MyHomePageState::hit5dmgpercent, u"5hitDMG", 'n'},
            {&MyHomePageState::chargedattackdmgpercent, u"ChargedAttackDMG", 'n'},
            {&MyHomePageState::hplungedmgpercent, u"HPlungeDMG", 'n'},
            {&MyHomePageState::fatalrainscreen1hitdmgpercent, u"Guhua Sword:Fatal Rainscreen 1hit DMG", 's'},
            {&MyHomePageState::fatalrainscreen2hitdmgpercent, u"Guhua Sword:Fatal Rainscreen 2hit DMG", 's'},
            {&MyHomePageState::raincutterdmgpercent, u"Guhua Sword:Raincutter DMG", 'b'},
        });
    }

    void multipliers() { checkTalentMultiplierRow(QStringLiteral("xingqiu")); }

    void triples_data()
    {
        tripleColumns();

        // 2000 x 1.0 x 1.6 x 0.5 x 0.9 = 1440. Crit rate 80 with crit damage 100 makes the
        // expectation 1440 x 1.8 = 2592.
        QTest::newRow("rainscreen 1") << QVariantMap{} << "fatalrainscreen1hitdmg" << 1440.0 << 2592.0 << 2880.0;
        QTest::newRow("rainscreen 2") << QVariantMap{} << "fatalrainscreen2hitdmg" << 2880.0 << 5184.0 << 5760.0;
        // The burst has its own bonus factor: 2000 x 0.5 x 1.7 x 0.5 x 0.9 = 765.
        QTest::newRow("rain swords") << QVariantMap{} << "raincutterdmg" << 765.0 << 1377.0 << 1530.0;
        // Constellation 4 multiplies the finished skill damage by 1.5, 1440 to 2160. It is no
        // bonus added to the 1.6, which would give 2.1 and 1890.
        QTest::newRow("c4 on rainscreen 1")
            << QVariantMap{{"xingqiuc4On", true}} << "fatalrainscreen1hitdmg" << 2160.0 << 3888.0 << 4320.0;
        QTest::newRow("c4 on rainscreen 2")
            << QVariantMap{{"xingqiuc4On", true}} << "fatalrainscreen2hitdmg" << 4320.0 << 7776.0 << 8640.0;
        QTest::newRow("c4 not on rain swords")
            << QVariantMap{{"xingqiuc4On", true}} << "raincutterdmg" << 765.0 << 1377.0 << 1530.0;
        // The burst crit rate counts for the skill too: 60 + 30 = 90, so 2880 x 1.9 = 5472. With
        // 60 alone it would be 4608.
        QTest::newRow("skill at CR + burst CR 90")
            << QVariantMap{{"allCR", 60.0}} << "fatalrainscreen2hitdmg" << 2880.0 << 5472.0 << 5760.0;
        QTest::newRow("rain swords reach crit at 100")
            << QVariantMap{{"allCR", 70.0}} << "raincutterdmg" << 765.0 << 1530.0 << 1530.0;
        // 95 + 30 = 125 is cut to 100 after the sum, so expectation and crit meet at 2880; uncut,
        // the expectation would be 1440 x 2.25 = 3240.
        QTest::newRow("skill past 100 counts as 100")
            << QVariantMap{{"allCR", 95.0}} << "fatalrainscreen1hitdmg" << 1440.0 << 2880.0 << 2880.0;
        // These switches are all on and still leave the skill at the values of the first row.
        QTest::newRow("no addends")
            << QVariantMap{{"echo4pc", true}, {"yunjinqOn", true}, {"hunterpassiveOn", true}}
            << "fatalrainscreen1hitdmg" << 1440.0 << 2592.0 << 2880.0;
        QTest::newRow("immune to hydro")
            << QVariantMap{{"enemyHydrores", 0.0}} << "fatalrainscreen2hitdmg" << 0.0 << 0.0 << 0.0;
    }

    void triples() { checkTriple(xingqiu()); }

    void rows()
    {
        MyHomePageState s = xingqiu();
        // The reaction percentage is scaled by 2.0 before it is shown, so the label rounds 220.08
        // to 220.1 while the damage uses the full 2.2008.
        s.vaporizeDMGpercent = 110.04; // x 2.0 = 220.08
        s.hit3dmgpercent = 33.2;
        // Planted values that no formula here would give, so finding them in the 3-hit row proves
        // that the row reads this field. The loop triple below serves the same purpose for the
        // tile.
        s.hit3dmg = {1, 2, 3};
        s.chargedattackdmgpercent = 300.63;
        s.natkalldmg = {10, 20, 30};
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &loop = p.normal[0];
        QCOMPARE(loop.row.label, QStringLiteral("Normal Attack Damage/per loop:(100%)"));
        // The extra parentheses keep the preprocessor from splitting the braces at their commas
        // into more macro arguments.
        QCOMPARE(loop.row.values, (DamageTriple{10, 20, 30}));
        QCOMPARE(loop.row.ncColour, swatchColor(Swatch::Grey, 500));
        QCOMPARE(loop.children.size(), 9u);
        // Hits 3 and 5 carry the "× 2" mark and hit 4 does not. Hits 4 and 5 have no percentage
        // set in this test and must read 0.0%.
        QCOMPARE(loop.children[2].row.label, QString::fromUtf16(u"3-Hit Damage:(33.2%× 2)"));
        QCOMPARE(loop.children[2].row.values, (DamageTriple{1, 2, 3}));
        QCOMPARE(loop.children[3].row.label, QStringLiteral("4-Hit Damage:(0.0%)"));
        QCOMPARE(loop.children[4].row.label, QString::fromUtf16(u"5-Hit Damage:(0.0%× 2)"));
        QCOMPARE(loop.children[5].row.label, QStringLiteral("Charged Attack Damage:(300.6%)"));
        QCOMPARE(loop.children[8].row.label, QStringLiteral("High Plunge Damage:(0.0%)"));
        QCOMPARE(loop.children[8].row.cColour, swatchColor(Swatch::Grey, 900));

        const QString blue = swatchColor(Swatch::Blue);
        QCOMPARE(p.skill.size(), 2u);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Guhua Sword:Fatal Rainscreen 1hit Damage:(100.0%)"));
        QCOMPARE(p.skill[0].row.ncColour, swatchColor(Swatch::Blue, 200));
        QCOMPARE(p.skill[0].row.cColour, swatchColor(Swatch::Blue, 600));
        QCOMPARE(p.skill[1].row.label, QStringLiteral("Guhua Sword:Fatal Rainscreen 2hit Damage:(200.0%)"));
        QCOMPARE(p.skill[1].children.size(), 1u);
        const DamageRow &vaporize = p.skill[1].children[0].row;
        QCOMPARE(vaporize.label, QStringLiteral("Vaporize:(220.1%)"));
        QCOMPARE(vaporize.labelColour, blue);
        QCOMPARE(vaporize.expColour, swatchColor(Swatch::Blue, 400));
        // The child row scales the triple of its parent, here rainscreen 2, so 2880 becomes 2880 x
        // 2.2008 = 6338.3.
        QCOMPARE_TRIPLE(vaporize.values, 2880 * 2.2008, 5184 * 2.2008, 5760 * 2.2008);

        QCOMPARE(p.burst.size(), 1u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Guhua Sword:Raincutter rain sword Damage:(50.0%)"));
        QCOMPARE(p.burst[0].children[0].row.labelColour, blue);
    }

    // The label shows the table value; constellation 4 is not in it.
    void c4NotInTheLabel()
    {
        MyHomePageState s = xingqiu();
        s.xingqiuc4On = true;
        const CharacterPanels p = computedPanels(s);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Guhua Sword:Fatal Rainscreen 1hit Damage:(100.0%)"));
        // The damage does include it: 1440 x 1.5 = 2160, although the label still says 100.0%.
        QCOMPARE_REL(p.skill[0].row.values.nc, 2160.0);
    }

    void options_data()
    {
        controlColumns();
        // Control id, state field and full label text. The id consists of the character, the kind
        // of control and the field, so renaming the field changes two of the three.
        QTest::newRow("passive") << "xingqiu/flagchip:bladesamidstraindropsOn" << "bladesamidstraindropsOn"
                                 << "Blades Amidst Raindrops: Xingqiu gains 20% Hydro DMG Bonus";
        QTest::newRow("c2") << "xingqiu/flagchip:xingqiuc2On" << "xingqiuc2On"
                            << "Constellation2: sword rain - 15% Hydro RES for 4s";
        QTest::newRow("c4") << "xingqiu/flagchip:xingqiuc4On" << "xingqiuc4On"
                            << "Constellation4:For the duration of Guhua Sword:Raincutter, Guhua Sword:Fatal "
                               "Rainscreen DMG + 50%";
    }

    void options()
    {
        // The shared check returns the descriptor, which lets the line break be tested on the same
        // chip.
        const ControlDescriptor &c = checkFlagChip(QStringLiteral("xingqiu"), QStringLiteral("xiangling"), swatchColor(Swatch::Blue, 300));
        QVERIFY(c.line == LineBreak::Own);
    }

    // His switches count only while he is current.
    void switches_data()
    {
        switchColumns();
        // The last value says whether the switch may act on the named field. The rows come in
        // pairs with the same switch on and only the current character changed, so a missing
        // character check fails the second of the pair.
        QTest::newRow("passive, xingqiu")
            << QVariantMap{{"bladesamidstraindropsOn", true}} << "xingqiu" << "bonusHydroDMGpercent" << true;
        QTest::newRow("passive, yelan")
            << QVariantMap{{"bladesamidstraindropsOn", true}} << "yelan" << "bonusHydroDMGpercent" << false;
        QTest::newRow("c2, xingqiu") << QVariantMap{{"xingqiuc2On", true}} << "xingqiu" << "enemyHydrores" << true;
        QTest::newRow("c2, ganyu") << QVariantMap{{"xingqiuc2On", true}} << "ganyu" << "enemyHydrores" << false;
    }

    void switches() { checkSwitch(); }
};

LUMIVANE_TEST(XingqiuTest)
#include "xingqiu_test.moc"
