#include "core/data/talents.h"
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/characterunit.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

using S = MyHomePageState;

// Cryo factors (x DEF 0.5 x RES 0.9): skill 1.8, burst 1.9. Physical burst
// factor 1.5 (x 0.5 x 0.8). The fixture's burst crit rate of 30 must not count.
S eula()
{
    S s = characterFixture(QStringLiteral("eula"));
    s.bonusCryoDMGpercent = 50;
    s.bonusPhysicalDMGpercent = 10;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    for (double S::*m : {&S::icetidevortexpressdmgpercent, &S::icetidevortexholddmgpercent,
                         &S::icewhirlbranddmgpercent, &S::glacialilluminationdmgpercent,
                         &S::lightfallswordbasedmgpercent})
        s.*m = 100;
    s.lighyfallswordperstackdmgpercent = 10;
    return s;
}

const QVariantMap quills{{"shenheepressOn", true}, {"shenheeholdOn", true}, {"shenheatk", 2000}, {"shenheelv", 3}};
const QVariantMap c4{{"eulac4On", true}};

const TalentMultiplier eulaMultipliers[] = {
    {&S::hit3dmgpercent, u"3hitDMG", 'n'},
    {&S::chargedattackspinningdmgpercent, u"ChargedAttackSpinningDMG", 'n'},
    {&S::chargedattackfinaldmgpercent, u"ChargedAttackFinalDMG", 'n'},
    {&S::plungedmgpercent, u"PlungeDMG", 'n'},
    {&S::icetidevortexpressdmgpercent, u"Icetide Vortex Press DMG", 's'},
    {&S::icetidevortexholddmgpercent, u"Icetide Vortex Hold DMG", 's'},
    {&S::icewhirlbranddmgpercent, u"Icewhirl Brand DMG", 's'},
    {&S::glacialilluminationdmgpercent, u"Glacial Illumination DMG", 'b'},
    {&S::lightfallswordbasedmgpercent, u"Lightfall Sword Base DMG", 'b'},
    {&S::lighyfallswordperstackdmgpercent, u"Lightfall Sword Per Stack DMG", 'b'},
};

} // namespace

class EulaTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        talentMultiplierRows(eulaMultipliers);
    }

    void multipliers() { checkTalentMultiplierRow(QStringLiteral("eula")); }

    void triples_data()
    {
        tripleColumns();

        QTest::newRow("press") << QVariantMap{} << "icetidevortexpressdmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("hold") << QVariantMap{} << "icetidevortexholddmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("brand") << QVariantMap{} << "icewhirlbranddmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("burst without burst crit rate")
            << QVariantMap{} << "glacialilluminationdmg" << 1710.0 << 2565.0 << 3420.0;
        QTest::newRow("roiling rime is half the base sword")
            << QVariantMap{} << "roilingrimedmg" << 600.0 << 900.0 << 1200.0;
        QTest::newRow("lightfall without stacks") << QVariantMap{} << "lightfallsworddmg" << 1200.0 << 1800.0 << 2400.0;
        QTest::newRow("lightfall with 30 stacks")
            << QVariantMap{{"glacialilluminationstack", 30}} << "lightfallsworddmg" << 4800.0 << 7200.0 << 9600.0;
        QTest::newRow("stacks leave roiling rime alone")
            << QVariantMap{{"glacialilluminationstack", 30}} << "roilingrimedmg" << 600.0 << 900.0 << 1200.0;
        QTest::newRow("c4 on roiling rime") << c4 << "roilingrimedmg" << 700.0 << 1050.0 << 1400.0;
        QTest::newRow("c4 on lightfall") << c4 << "lightfallsworddmg" << 1400.0 << 2100.0 << 2800.0;
        QTest::newRow("c4 leaves the cryo burst alone")
            << c4 << "glacialilluminationdmg" << 1710.0 << 2565.0 << 3420.0;
        QTest::newRow("quill on press") << quills << "icetidevortexpressdmg" << 2470.5 << 3705.75 << 4941.0;
        QTest::newRow("quill on brand") << quills << "icewhirlbranddmg" << 2470.5 << 3705.75 << 4941.0;
        QTest::newRow("quill on the cryo burst")
            << quills << "glacialilluminationdmg" << 2607.75 << 3911.625 << 5215.5;
        QTest::newRow("no quill on roiling rime") << quills << "roilingrimedmg" << 600.0 << 900.0 << 1200.0;
        QTest::newRow("no quill on lightfall") << quills << "lightfallsworddmg" << 1200.0 << 1800.0 << 2400.0;
        QTest::newRow("burst reaches crit at CR 100 alone")
            << QVariantMap{{"allCR", 100.0}} << "lightfallsworddmg" << 1200.0 << 2400.0 << 2400.0;
        QTest::newRow("burst below crit at CR 70 with burst CR 30")
            << QVariantMap{{"allCR", 70.0}} << "lightfallsworddmg" << 1200.0 << 2040.0 << 2400.0;
        QTest::newRow("immune to physical")
            << QVariantMap{{"enemyPhysicalres", 0.0}} << "lightfallsworddmg" << 0.0 << 0.0 << 0.0;
    }

    void triples() { checkTriple(eula()); }

    void rows()
    {
        S s = eula();
        s.lightfallswordbasedmgpercent = 367.04;
        s.lighyfallswordperstackdmgpercent = 7.5;
        s.glacialilluminationstack = 13;
        s.hit3dmgpercent = 72.5;
        s.natkalldmg = {1, 2, 3};
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &loop = p.normal[0];
        QCOMPARE(loop.row.label, QStringLiteral("Normal Attack Damage/per loop:(100%)"));
        QCOMPARE(loop.row.values, (DamageTriple{1, 2, 3}));
        QCOMPARE(loop.children.size(), 10u);
        QCOMPARE(loop.children[2].row.label, QString::fromUtf16(u"3-Hit Damage:(72.5% × 2)"));
        QCOMPARE(loop.children[3].row.label, QStringLiteral("4-Hit Damage:(0.0% )"));
        QCOMPARE(loop.children[5].row.label, QStringLiteral("Charged Attack Spinning Damage:(0.0%)"));
        QCOMPARE(loop.children[6].row.values, s.chargedattackfinaldmg);
        QCOMPARE(loop.children[6].row.ncColour, swatchColor(Swatch::Grey, 500));

        QCOMPARE(p.skill.size(), 3u);
        QCOMPARE(p.skill[0].kind, PanelEntry::Kind::Tile);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("IceTide Vortex(press):(100.0%)"));
        QCOMPARE(p.skill[0].row.ncColour, swatchColor(Swatch::LightBlue, 200));
        QCOMPARE(p.skill[0].children.size(), 2u);
        QCOMPARE(p.skill[0].children[1].row.label, QStringLiteral("Icewhirl Brand:(100.0%)"));
        QCOMPARE(p.skill[1].row.label, QStringLiteral("Roiling Rime:(183.52%)"));
        QCOMPARE(p.skill[1].row.values, s.roilingrimedmg);
        QCOMPARE(p.skill[1].row.cColour, swatchColor(Swatch::Grey, 900));
        QCOMPARE(p.skill[2].kind, PanelEntry::Kind::Gap);

        QCOMPARE(p.burst.size(), 4u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Glacial Illumination:(100.0%)"));
        QCOMPARE(p.burst[0].row.expColour, swatchColor(Swatch::LightBlue, 400));
        QCOMPARE(p.burst[1].kind, PanelEntry::Kind::Gap);
        QCOMPARE(p.burst[2].row.label, QStringLiteral("Lightfall Sword:(464.54%)"));
        QCOMPARE(p.burst[2].row.values, s.lightfallsworddmg);
        QCOMPARE(p.burst[3].kind, PanelEntry::Kind::Gap);
    }

    void options()
    {
        const OptionControls o = characterUnit(u"eula")->optionControls();
        QCOMPARE(o.talents.size(), 4u);
        const Translate tr = [](const QString &k) { return k; };
        S s = eula();
        s.icetideresdecreasepercent = 21;
        s.grimheartstack = 2;
        s.glacialilluminationstack = 7;

        const ControlDescriptor &g1 = o.talents[0];
        QCOMPARE(g1.field, QStringLiteral("grimheart1On"));
        QCOMPARE(composeLabel(g1.label, s, tr), QStringLiteral("Grimheart1: Physical RES & Cyro RES - 21%"));
        QCOMPARE(composeLabel(*g1.tooltip, s, tr), QStringLiteral("Grimheart1: Physical RES & Cyro RES - "));
        QVERIFY(g1.line == LineBreak::Own);
        QCOMPARE(g1.selectedColor, swatchColor(Swatch::Amber));
        const ControlDescriptor &g2 = o.talents[1];
        QCOMPARE(composeLabel(g2.label, s, tr), QStringLiteral("Grimheart2: Increase resistance & DEF + 60%"));
        QCOMPARE(composeLabel(*g2.tooltip, s, tr), QStringLiteral("Grimheart2: Increase resistance & DEF + "));
        QCOMPARE(g2.backgroundColor, swatchColor(Swatch::Amber, 200));

        const ControlDescriptor &stack = o.talents[2];
        QCOMPARE(stack.field, QStringLiteral("grimheartstack"));
        QCOMPARE(stack.range.from, 1.0);
        QCOMPARE(stack.range.to, 2.0);
        QCOMPARE(stack.range.divisions, 30);
        QCOMPARE(composeLabel(stack.label, s, tr), QStringLiteral("Grimheart Stack: 2"));
        QCOMPARE(stack.selectedColor, swatchColor(Swatch::Blue));
        const ControlDescriptor &glacial = o.talents[3];
        QCOMPARE(glacial.field, QStringLiteral("glacialilluminationstack"));
        QCOMPARE(glacial.range.to, 30.0);
        QCOMPARE(glacial.range.divisions, 30);
        QCOMPARE(composeLabel(glacial.label, s, tr), QStringLiteral("Glacial Illumination Stack: 7"));
        QCOMPARE(composeLabel(glacial.valueText, s, tr), QStringLiteral("7"));

        QCOMPARE(o.constellation.size(), 2u);
        QCOMPARE(o.constellation[0].field, QStringLiteral("eulac1On"));
        QCOMPARE(o.constellation[1].field, QStringLiteral("eulac4On"));
        QVERIFY(o.constellation[1].selectedColor.isEmpty());

        S other = characterFixture(QStringLiteral("raiden"));
        for (const ControlDescriptor &c : {g1, stack, o.constellation[1]}) {
            QVERIFY(isShown(c, s));
            QVERIFY(!isShown(c, other));
        }
    }
};

LUMIVANE_TEST(EulaTest)
#include "eula_test.moc"
