/*
 * Checks Eula's damage numbers, her result panels and her option controls against values worked
 * out by hand. Each damage row starts from a fresh eula() state, adds its own settings and names
 * one result, whose three values are the non-crit, expected and crit damage. Base damage is
 * written as the first factor and the bonus, DEF and RES product as the second, so a failing row
 * shows which half is off. The panel test sets multipliers that make each label recognisable, and
 * the option test composes labels from a state with known stacks.
 */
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

// Cryo factors (x DEF 0.5 x RES 0.9): skill 1.8 -> 0.81, burst 1.9 -> 0.855.
// Physical burst factor 1.5 x 0.5 x 0.8 = 0.6, with constellation 4 0.7. The
// fixture's burst crit rate of 30 must not count. Multipliers of 2000 ATK:
// press 101, hold 102, brand 103, Cryo burst 104, Lightfall Sword 105 and 10
// per stack.
S eula()
{
    // The fixture brings 20 points of damage bonus of its own: for skills 1 + 0.5 + 0.1 + 0.2 =
    // 1.8, for the Cryo burst 1 + 0.5 + 0.2 + 0.2 = 1.9, and for the Physical burst 1 + 0.1 + 0.2
    // + 0.2 = 1.5.
    S s = characterFixture(QStringLiteral("eula"));
    s.bonusCryoDMGpercent = 50;
    s.bonusPhysicalDMGpercent = 10;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    // Values are handed out in list order from 101 upwards, so moving a member changes the
    // expected number of every one after it. Distinct values make a mixed-up field visible as a
    // wrong result.
    distinctMultipliers(s, {&S::icetidevortexpressdmgpercent, &S::icetidevortexholddmgpercent,
                            &S::icewhirlbranddmgpercent, &S::glacialilluminationdmgpercent,
                            &S::lightfallswordbasedmgpercent});
    // Kept out of the list above so that a stack is worth a round 10 points, or 200 damage at 2000
    // ATK.
    s.lighyfallswordperstackdmgpercent = 10;
    return s;
}

// Both of Shenhe's skill variants are on, and together with her ATK and talent level they give a
// flat 1050 per hit. That amount joins the base damage before the bonus, DEF and RES factors
// apply.
const QVariantMap quills{{"shenheepressOn", true}, {"shenheeholdOn", true}, {"shenheatk", 2000}, {"shenheelv", 3}};
// Adds 25 points to the Physical burst bonus: 1.75 x 0.5 x 0.8 = 0.7.
const QVariantMap c4{{"eulac4On", true}};

// Each row ties a state field to the talent name its multiplier is read from. The letter is 'n' on
// the normal, charged and plunging attacks, 's' on the skill rows and 'b' on the burst rows.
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
        // Declares the columns, which Qt Test needs before the first row is added.
        tripleColumns();

        // 101% of 2000 ATK is 2020, times 0.81. The expected value is 1.5 times and the crit value
        // twice the non-crit one, which fits a crit rate of 50 and crit damage of 100; the other
        // rows at the fixture's crit rate keep these ratios.
        QTest::newRow("press") << QVariantMap{} << "icetidevortexpressdmg" << 2020 * 0.81 << 2020 * 1.215
                               << 2020 * 1.62;
        QTest::newRow("hold") << QVariantMap{} << "icetidevortexholddmg" << 2040 * 0.81 << 2040 * 1.215 << 2040 * 1.62;
        QTest::newRow("brand") << QVariantMap{} << "icewhirlbranddmg" << 2060 * 0.81 << 2060 * 1.215 << 2060 * 1.62;
        // If the burst crit rate of 30 counted, the expected factor would be 0.855 x 1.8 = 1.539
        // and not 1.2825.
        QTest::newRow("burst without burst crit rate")
            << QVariantMap{} << "glacialilluminationdmg" << 2080 * 0.855 << 2080 * 1.2825 << 2080 * 1.71;
        // Half of 105% is 52.5%, hence 1050. It belongs to the skill panel but takes the Physical
        // burst factor of 0.6.
        QTest::newRow("roiling rime is half the base sword")
            << QVariantMap{} << "roilingrimedmg" << 1050 * 0.6 << 1050 * 0.9 << 1050 * 1.2;
        QTest::newRow("lightfall without stacks") << QVariantMap{} << "lightfallsworddmg" << 2100 * 0.6 << 2100 * 0.9
                                                  << 2100 * 1.2;
        // Stacks add to the multiplier before ATK is applied: 105 + 13 x 10 = 235%, which gives
        // 4700. With 30 stacks it is 405%, or 8100.
        QTest::newRow("lightfall with 13 stacks")
            << QVariantMap{{"glacialilluminationstack", 13}} << "lightfallsworddmg" << 4700 * 0.6 << 4700 * 0.9
            << 4700 * 1.2;
        QTest::newRow("lightfall with 30 stacks")
            << QVariantMap{{"glacialilluminationstack", 30}} << "lightfallsworddmg" << 8100 * 0.6 << 8100 * 0.9
            << 8100 * 1.2;
        // Roiling Rime is half of the base sword alone; taking half of the stacked total would
        // give 4050.
        QTest::newRow("stacks leave roiling rime alone")
            << QVariantMap{{"glacialilluminationstack", 30}} << "roilingrimedmg" << 1050 * 0.6 << 1050 * 0.9
            << 1050 * 1.2;
        QTest::newRow("c4 on roiling rime") << c4 << "roilingrimedmg" << 1050 * 0.7 << 1050 * 1.05 << 1050 * 1.4;
        QTest::newRow("c4 on lightfall") << c4 << "lightfallsworddmg" << 2100 * 0.7 << 2100 * 1.05 << 2100 * 1.4;
        // The constellation's bonus is confined to the two Physical results, so this row repeats
        // the plain burst numbers.
        QTest::newRow("c4 leaves the cryo burst alone")
            << c4 << "glacialilluminationdmg" << 2080 * 0.855 << 2080 * 1.2825 << 2080 * 1.71;
        // The quill (1050) on each of the four Cryo attacks and neither Physical one.
        QTest::newRow("quill on press") << quills << "icetidevortexpressdmg" << 3070 * 0.81 << 3070 * 1.215
                                        << 3070 * 1.62;
        QTest::newRow("quill on hold") << quills << "icetidevortexholddmg" << 3090 * 0.81 << 3090 * 1.215
                                       << 3090 * 1.62;
        QTest::newRow("quill on brand") << quills << "icewhirlbranddmg" << 3110 * 0.81 << 3110 * 1.215 << 3110 * 1.62;
        QTest::newRow("quill on the cryo burst")
            << quills << "glacialilluminationdmg" << 3130 * 0.855 << 3130 * 1.2825 << 3130 * 1.71;
        // The quill's 1050 happens to equal this hit's own base, so adding it by mistake would
        // exactly double the result.
        QTest::newRow("no quill on roiling rime") << quills << "roilingrimedmg" << 1050 * 0.6 << 1050 * 0.9
                                                  << 1050 * 1.2;
        QTest::newRow("no quill on lightfall") << quills << "lightfallsworddmg" << 2100 * 0.6 << 2100 * 0.9
                                               << 2100 * 1.2;
        // At a crit rate of 100 the expected damage equals the crit damage.
        QTest::newRow("burst reaches crit at CR 100 alone")
            << QVariantMap{{"allCR", 100.0}} << "lightfallsworddmg" << 2100 * 0.6 << 2100 * 1.2 << 2100 * 1.2;
        // The expected factor is 0.6 x 1.7 = 1.02. Adding the burst crit rate would reach 100 and
        // give 1.2, the same as the row above.
        QTest::newRow("burst below crit at CR 70 with burst CR 30")
            << QVariantMap{{"allCR", 70.0}} << "lightfallsworddmg" << 2100 * 0.6 << 2100 * 1.02 << 2100 * 1.2;
        // This field holds the RES multiplier, not a percentage of resistance, so 0.0 means immune
        // and wipes out all three values.
        QTest::newRow("immune to physical")
            << QVariantMap{{"enemyPhysicalres", 0.0}} << "lightfallsworddmg" << 0.0 << 0.0 << 0.0;
    }

    // Runs once per row with a newly made state, so settings from one row cannot leak into the
    // next.
    void triples() { checkTriple(eula()); }

    void rows()
    {
        S s = eula();
        // Uneven multipliers show how labels round and add up: half of 367.04 is 183.52 for
        // Roiling Rime, and 367.04 + 13 x 7.5 = 464.54 for Lightfall Sword. Both labels keep two
        // decimals, while the plain multipliers show one.
        s.lightfallswordbasedmgpercent = 367.04;
        s.lighyfallswordperstackdmgpercent = 7.5;
        s.glacialilluminationstack = 13;
        s.hit3dmgpercent = 72.5;
        // Placeholder numbers in place of a computed loop total; they must arrive in the panel
        // unchanged and in this order.
        s.natkalldmg = {1, 2, 3};
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &loop = p.normal[0];
        QCOMPARE(loop.row.label, QStringLiteral("Normal Attack Damage/per loop:(100%)"));
        QCOMPARE(loop.row.values, (DamageTriple{1, 2, 3}));
        // The five hits come first, then the charged attack's spinning and final parts at 5 and 6,
        // so the indexes below depend on that order.
        QCOMPARE(loop.children.size(), 10u);
        // The third hit strikes twice, which the label shows as a factor beside the multiplier of
        // a single strike. The fourth hit's multiplier is never set here, so its label reads 0.0.
        QCOMPARE(loop.children[2].row.label, QString::fromUtf16(u"3-Hit Damage:(72.5% × 2)"));
        QCOMPARE(loop.children[3].row.label, QStringLiteral("4-Hit Damage:(0.0% )"));
        QCOMPARE(loop.children[5].row.label, QStringLiteral("Charged Attack Spinning Damage:(0.0%)"));
        QCOMPARE(loop.children[6].row.values, s.chargedattackfinaldmg);
        QCOMPARE(loop.children[6].row.ncColour, swatchColor(Swatch::Grey, 500));

        // Gaps count as entries: two damage entries and a closing gap here, and in the burst panel
        // two damage entries with a gap after each.
        QCOMPARE(p.skill.size(), 3u);
        QCOMPARE(p.skill[0].kind, PanelEntry::Kind::Tile);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("IceTide Vortex(press):(101.0%)"));
        QCOMPARE(p.skill[0].row.ncColour, swatchColor(Swatch::LightBlue, 200));
        QCOMPARE(p.skill[0].children.size(), 2u);
        QCOMPARE(p.skill[0].children[1].row.label, QStringLiteral("Icewhirl Brand:(103.0%)"));
        QCOMPARE(p.skill[1].row.label, QStringLiteral("Roiling Rime:(183.52%)"));
        QCOMPARE(p.skill[1].row.values, s.roilingrimedmg);
        // Colours follow the element of the damage: the Physical results checked here use greys
        // and the Cryo ones light blues, with a different shade for each of the three values.
        QCOMPARE(p.skill[1].row.cColour, swatchColor(Swatch::Grey, 900));
        QCOMPARE(p.skill[2].kind, PanelEntry::Kind::Gap);

        QCOMPARE(p.burst.size(), 4u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Glacial Illumination:(104.0%)"));
        QCOMPARE(p.burst[0].row.expColour, swatchColor(Swatch::LightBlue, 400));
        QCOMPARE(p.burst[1].kind, PanelEntry::Kind::Gap);
        QCOMPARE(p.burst[2].row.label, QStringLiteral("Lightfall Sword:(464.54%)"));
        QCOMPARE(p.burst[2].row.values, s.lightfallsworddmg);
        QCOMPARE(p.burst[3].kind, PanelEntry::Kind::Gap);
    }

    void options()
    {
        // The list is kept in a local because the descriptors below are references into it and
        // must not outlive it.
        const OptionControls o = characterUnit(u"eula")->optionControls();
        QCOMPARE(o.talents.size(), 4u);
        const Translate tr = [](const QString &k) { return k; };
        S s = eula();
        // Values that differ from one another, so a label that reads the wrong field shows the
        // wrong number.
        s.icetideresdecreasepercent = 21;
        s.grimheartstack = 2;
        s.glacialilluminationstack = 7;

        const ControlDescriptor &g1 = o.talents[0];
        QCOMPARE(g1.field, QStringLiteral("grimheart1On"));
        QCOMPARE(composeLabel(g1.label, s, tr), QStringLiteral("Grimheart1: Physical RES & Cyro RES - 21%"));
        // The tooltip stops before the number, where the label goes on with the value from the
        // state and a percent sign. The trailing space belongs to the text and is compared too.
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

        // Visibility depends on the character in the state: the same descriptors must show for
        // Eula and hide for anyone else. One toggle, one slider and one constellation stand for
        // the rest.
        S other = characterFixture(QStringLiteral("raiden"));
        for (const ControlDescriptor &c : {g1, stack, o.constellation[1]}) {
            QVERIFY(isShown(c, s));
            QVERIFY(!isShown(c, other));
        }
    }
};

// Registers the class with the shared test runner; the moc include after it supplies the
// meta-object code that Q_OBJECT needs in a source file.
LUMIVANE_TEST(EulaTest)
#include "eula_test.moc"
