/*
 * Pins the Dendro damage, panel rows and option controls of the "tighnari" character unit. A
 * builder supplies a state with known stats and distinct multipliers, and the triple rows lay
 * settings such as crit, Spread and Hunter's Path over it to show which attacks they reach. The
 * row test computes the panels from a similar state with one constellation switched on or off. The
 * option test computes no damage and examines the control descriptors alone, including when they
 * are shown.
 */
#include "core/data/talents.h"
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/characterunit.h"
#include "main_screen/stats/phases.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

using S = MyHomePageState;

// Dendro factors (x DEF 0.5 x RES 0.9): charged 2.0 -> 0.9, bloom arrows
// 2.4 -> 1.08, skill 1.8 -> 0.81, burst 1.9 -> 0.855. Multipliers: charged aim
// 101, wreath 102, clusterbloom 103, mine 104, shaft 105, secondary shaft
// 106 % of 2000 ATK; the extra Clusterbloom arrow 150 %. EM 137: Hunter's
// Path at R1 adds 137 x 160 / 100 = 219.2.
MyHomePageState tighnari()
{
    MyHomePageState s = characterFixture(QStringLiteral("tighnari"));
    s.allEM = 137;
    s.bonusDendroDMGpercent = 50;
    s.bonusChargedATKDMGpercent = 30;
    // The bloom arrows use this bonus in place of the charged one: 50 + 70 + 20 from the base
    // fixture gives 2.4. Adding the charged 30 as well would give 2.7.
    s.bloomBonusChargedATKDMGpercent = 70;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    // List order assigns 101 to 106 %, so reordering the fields changes the bases used in the
    // tests below.
    distinctMultipliers(s, {&S::tighnaricaimdmgpercent, &S::wreatharrowdmgpercent, &S::clusterbloomarrowdmgpercent,
                            &S::vijnanaphalaminedmgpercent, &S::tanglevineshaftdmgpercent,
                            &S::secondarytanglevineshaftdmgpercent});
    return s;
}

const QVariantMap c1{{"tighnaric1On", true}};
// A non-zero spreadbaseDMG is enough to add Spread; these rows set no separate switch for it.
const QVariantMap spread{{"spreadbaseDMG", 500.0}};
const QVariantMap spreadAndHunter{{"spreadbaseDMG", 500.0}, {"hunterpassiveOn", true}};
const QVariantMap hunter{{"hunterpassiveOn", true}};

} // namespace

class TighnariTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        // The last letter picks the talent level: the arrows are read at 'n', the mine at 's' and
        // both shafts at 'b'.
        talentMultiplierRows({
            {&S::hit4dmgpercent, u"4hitDMG", 'n'},
            {&S::aimdmgpercent, u"AimShootDMG", 'n'},
            {&S::tighnaricaimdmgpercent, u"ChargedAimShootDMG", 'n'},
            {&S::wreatharrowdmgpercent, u"Wreath Arrow DMG", 'n'},
            {&S::clusterbloomarrowdmgpercent, u"Clusterbloom Arrow DMG", 'n'},
            {&S::vijnanaphalaminedmgpercent, u"Vijnana-Phala Mine DMG", 's'},
            {&S::tanglevineshaftdmgpercent, u"Tanglevine Shaft DMG", 'b'},
            {&S::secondarytanglevineshaftdmgpercent, u"Secondary Tanglevine Shaft DMG", 'b'},
        });
    }

    // Levels differ per source, so a multiplier read at the wrong level shows.
    void multipliers() { checkTalentMultiplierRow(QStringLiteral("tighnari")); }

    void triples_data()
    {
        tripleColumns();

        // With 50 % crit rate and 100 % crit damage, the three factors are 0.9, 0.9 x 1.5 and 0.9
        // x 2.
        QTest::newRow("charged aim") << QVariantMap{} << "tighnaricaimdmg" << 2020 * 0.9 << 2020 * 1.35 << 2020 * 1.8;
        QTest::newRow("wreath") << QVariantMap{} << "wreatharrowdmg" << 2040 * 0.9 << 2040 * 1.35 << 2040 * 1.8;
        QTest::newRow("clusterbloom takes the bloom bonus")
            << QVariantMap{} << "clusterbloomarrowdmg" << 2060 * 1.08 << 2060 * 1.62 << 2060 * 2.16;
        // This arrow has a fixed 150 %, so its base is 3000 rather than a value from the
        // multiplier list: 3000 x 1.08 = 3240.
        QTest::newRow("extra clusterbloom, 150 %")
            << QVariantMap{} << "addtionalclusterbloomarrowdmg" << 3240.0 << 4860.0 << 6480.0;
        QTest::newRow("mine") << QVariantMap{} << "vijnanaphalaminedmg" << 2080 * 0.81 << 2080 * 1.215 << 2080 * 1.62;
        // Here the crit rate is 50 + 30 = 80 %, so the expectation is 0.855 x 1.8 = 1.539. The
        // crit value does not depend on the rate and stays at 1.71.
        QTest::newRow("shaft adds the burst crit rate")
            << QVariantMap{} << "tanglevineshaftdmg" << 2100 * 0.855 << 2100 * 1.539 << 2100 * 1.71;
        QTest::newRow("secondary shaft") << QVariantMap{} << "secondarytanglevineshaftdmg" << 2120 * 0.855
                                         << 2120 * 1.539 << 2120 * 1.71;
        // Crit rate 65 in the expectation only.
        QTest::newRow("c1 on charged aim") << c1 << "tighnaricaimdmg" << 2020 * 0.9 << 2020 * 1.485 << 2020 * 1.8;
        // The 15 extra points of crit rate reach this arrow too: 3240 x 1.65 = 5346.
        QTest::newRow("c1 on extra clusterbloom")
            << c1 << "addtionalclusterbloomarrowdmg" << 3240.0 << 5346.0 << 6480.0;
        // 90 + 15 would be 105 %; capped at 100, the expectation equals the crit value.
        QTest::newRow("c1 capped at 100")
            << QVariantMap{{"tighnaric1On", true}, {"allCR", 90.0}} << "wreatharrowdmg" << 2040 * 0.9 << 2040 * 1.8
            << 2040 * 1.8;
        QTest::newRow("no c1 on mine") << c1 << "vijnanaphalaminedmg" << 2080 * 0.81 << 2080 * 1.215 << 2080 * 1.62;
        QTest::newRow("no c1 on shaft") << c1 << "tanglevineshaftdmg" << 2100 * 0.855 << 2100 * 1.539 << 2100 * 1.71;
        // Spread 500 on every attack; Hunter's Path 219.2 on the four arrows.
        QTest::newRow("spread and hunter on charged aim")
            << spreadAndHunter << "tighnaricaimdmg" << 2739.2 * 0.9 << 2739.2 * 1.35 << 2739.2 * 1.8;
        QTest::newRow("spread and hunter on wreath")
            << spreadAndHunter << "wreatharrowdmg" << 2759.2 * 0.9 << 2759.2 * 1.35 << 2759.2 * 1.8;
        QTest::newRow("spread and hunter on clusterbloom")
            << spreadAndHunter << "clusterbloomarrowdmg" << 2779.2 * 1.08 << 2779.2 * 1.62 << 2779.2 * 2.16;
        // Both addends are flat and join the base before scaling: 3000 + 500 + 219.2 = 3719.2.
        QTest::newRow("spread and hunter on extra clusterbloom")
            << spreadAndHunter << "addtionalclusterbloomarrowdmg" << 3719.2 * 1.08 << 3719.2 * 1.62
            << 3719.2 * 2.16;
        // The mine gets Spread but not the charged-attack addend, so its base is 2080 + 500 =
        // 2580.
        QTest::newRow("spread, no hunter on mine")
            << spreadAndHunter << "vijnanaphalaminedmg" << 2580 * 0.81 << 2580 * 1.215 << 2580 * 1.62;
        QTest::newRow("spread, no hunter on shaft")
            << spreadAndHunter << "tanglevineshaftdmg" << 2600 * 0.855 << 2600 * 1.539 << 2600 * 1.71;
        QTest::newRow("spread, no hunter on secondary shaft")
            << spreadAndHunter << "secondarytanglevineshaftdmg" << 2620 * 0.855 << 2620 * 1.539 << 2620 * 1.71;
        QTest::newRow("hunter alone on wreath")
            << hunter << "wreatharrowdmg" << 2259.2 * 0.9 << 2259.2 * 1.35 << 2259.2 * 1.8;
        // R4: 137 x 280 / 100 = 383.6.
        QTest::newRow("hunter R4 on charged aim")
            << QVariantMap{{"hunterpassiveOn", true}, {"weaponref", 4}} << "tighnaricaimdmg" << 2403.6 * 0.9
            << 2403.6 * 1.35 << 2403.6 * 1.8;
        // The field is a damage factor, so 0 means immunity and all three values drop to zero.
        QTest::newRow("immune to dendro")
            << QVariantMap{{"enemyDendrores", 0.0}} << "tanglevineshaftdmg" << 0.0 << 0.0 << 0.0;
    }

    // The slot runs once per data row and builds a new state each time, so settings from one row
    // cannot leak into the next.
    void triples() { checkTriple(tighnari()); }

    void rows_data()
    {
        QTest::addColumn<bool>("c6");
        QTest::addColumn<int>("rows");
        // The constellation adds exactly one normal-attack row, for the extra Clusterbloom arrow.
        QTest::newRow("without c6") << false << 3;
        QTest::newRow("with c6") << true << 4;
    }

    void rows()
    {
        QFETCH(bool, c6);
        QFETCH(int, rows);
        MyHomePageState s = tighnari();
        s.tighnaric6On = c6;
        // A value with two decimals shows that the 3-hit label keeps both, while the labels for
        // the distinct multipliers show one.
        s.hit3dmgpercent = 26.45;
        const CharacterPanels p = computedPanels(s);
        const QString green500 = swatchColor(Swatch::LightGreen, 500);

        // The row count comes first because a mismatch ends the slot before the indexing below.
        QCOMPARE(int(p.normal.size()), rows);
        const PanelEntry &aim = p.normal[0];
        QCOMPARE(aim.kind, PanelEntry::Kind::Tile);
        QCOMPARE(aim.row.label, QStringLiteral("Charged Aim Shoot Damage:(101.0%)"));
        QCOMPARE(aim.row.ncColour, green500);
        QCOMPARE(aim.row.expColour, swatchColor(Swatch::LightGreen, 700));
        QCOMPARE(aim.row.cColour, swatchColor(Swatch::LightGreen, 900));
        QCOMPARE(aim.row.values, s.tighnaricaimdmg);
        QCOMPARE(aim.children.size(), 8u);
        QCOMPARE(aim.children[0].row.label, QString::fromUtf16(u"1-Hit Damage:(0.0% × 2)"));
        QCOMPARE(aim.children[0].row.ncColour, swatchColor(Swatch::Grey, 500));
        // This label uses "*" for the hit count where the 1-hit label uses "×"; the comparison is
        // exact, so the two signs are not interchangeable.
        QCOMPARE(aim.children[2].row.label, QStringLiteral("3-Hit Damage:(26.45% * 2)"));
        QCOMPARE(aim.children[7].row.label, QStringLiteral("High Plunge Damage:(0.0%)"));
        QCOMPARE(p.normal[1].kind, PanelEntry::Kind::Row);
        QCOMPARE(p.normal[1].row.label, QStringLiteral("Wreath Arrow DMG:(102.0%)"));
        QCOMPARE(p.normal[2].row.label, QStringLiteral("Clusterbloom Arrow DMG:(103.0% * 4)"));
        QCOMPARE(p.normal[2].row.values, s.clusterbloomarrowdmg);
        // Index 3 exists only with the constellation on. Its label has the same name as the row
        // before it and differs in the percentage and the missing hit count.
        if (c6) {
            QCOMPARE(p.normal[3].row.label, QStringLiteral("Clusterbloom Arrow DMG:(150%)"));
            QCOMPARE(p.normal[3].row.values, s.addtionalclusterbloomarrowdmg);
        }

        QCOMPARE(p.skill.size(), 1u);
        QCOMPARE(p.skill[0].kind, PanelEntry::Kind::Row);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Vijnana-Phala Mine DMG:(104.0%)"));
        QCOMPARE(p.burst.size(), 2u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Tanglevine Shaft DMG:(105.0% * 6)"));
        QCOMPARE(p.burst[1].row.label, QStringLiteral("Secondary Tanglevine Shaft DMG:(106.0% * 6)"));
        // The " * 6" is label text only; the values are the unmultiplied triple from the state.
        QCOMPARE(p.burst[1].row.values, s.secondarytanglevineshaftdmg);
        QVERIFY(p.burst[1].children.empty());
    }

    void options()
    {
        const OptionControls o = characterUnit(u"tighnari")->optionControls();
        QCOMPARE(o.talents.size(), 2u);
        QCOMPARE(o.constellation.size(), 5u);
        // Returning the key as its own translation makes the expected labels independent of the
        // language tables.
        const Translate tr = [](const QString &key) { return key; };
        MyHomePageState s = tighnari();
        QCOMPARE(composeLabel(o.talents[0].label, s, tr), QStringLiteral("Keen Sight:EM +50"));
        QCOMPARE(o.talents[0].field, QStringLiteral("keensightOn"));
        QCOMPARE(o.talents[0].selectedColor, swatchColor(Swatch::Green, 300));
        // Scholarly Blade switches nothing and always shows selected.
        QCOMPARE(o.talents[1].family, HandlerFamily::DisplayChip);
        // With no field to store into, selection cannot depend on a flag in the state.
        QVERIFY(o.talents[1].field.isEmpty());
        QVERIFY(isSelected(o.talents[1], s));
        QCOMPARE(o.talents[1].selectedColor, swatchColor(Swatch::Green, 300));
        // The order is part of the check, because fields are matched to controls by index; the
        // fourth constellation supplies two of the five.
        const QStringList fields{"tighnaric1On", "tighnaric2On", "tighnaric4p1On", "tighnaric4p2On", "tighnaric6On"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(o.constellation[i].field, fields[i]);
            QCOMPARE(o.constellation[i].selectedColor, swatchColor(Swatch::LightGreen, 700));
        }
        // Going through pointers lets one loop cover both lists without copying them.
        for (const auto *list : {&o.talents, &o.constellation}) {
            for (const ControlDescriptor &c : *list) {
                QVERIFY(c.line == LineBreak::Own);
                // The tooltip is optional, so it is tested before the next line dereferences it.
                QVERIFY(c.tooltip);
                QCOMPARE(composeLabel(*c.tooltip, s, tr), composeLabel(c.label, s, tr));
                QVERIFY(isShown(c, s));
                // Visibility follows the current character, so the same control must disappear
                // once another one is selected.
                s.currentcharacter = QStringLiteral("kokomi");
                QVERIFY(!isShown(c, s));
                // Switching back is needed because the state is shared by the whole loop;
                // otherwise the next control would fail its isShown check.
                s.currentcharacter = QStringLiteral("tighnari");
            }
        }
    }
};

LUMIVANE_TEST(TighnariTest)
#include "tighnari_test.moc"
