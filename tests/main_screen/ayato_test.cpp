/*
 * Checks ayato's level multipliers, damage values, panel rows and option controls against
 * hand-worked numbers. ayato() supplies the state the slots start from: triples() applies the
 * switches of one data row to it, while rows() and options() set a few fields themselves before
 * building panels or resolving controls. Expected values are written as base damage times factor,
 * so a change in ayato() has to be followed through the rows that use it. The constellation
 * switches matter in three places: c1 in the factor, c2 in the stack limit and c6 in the number of
 * skill tiles.
 */
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/characterunit.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// Hydro factors (x DEF 0.5 x RES 0.9): normal 1.8 -> 0.81 (0.99 with
// constellation 1), skill 1.8, burst 1.9 -> 0.855. Four Namisen stacks of 1 %
// of 20000 HP add 800.
MyHomePageState ayato()
{
    // The bonuses set here give 1 + 0.5 + 0.1 = 1.6 for a normal attack; the other 0.2 of the 1.8
    // noted above has to come from the fixture. The result is 1.8 x 0.5 x 0.9 = 0.81.
    MyHomePageState s = characterFixture(QStringLiteral("ayato"));
    s.bonusHydroDMGpercent = 50;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    s.shunsuikenhit1dmgpercent = 101;
    s.shunsuikenhit2dmgpercent = 102;
    // Set well away from 101 and 102, so the third hit has a base of 1000 and the 800 of Namisen
    // is a large part of it.
    s.shunsuikenhit3dmgpercent = 50;
    s.waterillusiondmgpercent = 103;
    s.bloomwaterbladedmgpercent = 104;
    // One percent per stack: 20000 x 0.01 x 4 = 800, added to the base damage of the three
    // Shunsuiken hits before the factor applies.
    s.namisendmgbonuspercent = 1;
    s.namisenstack = 4;
    // Stays without effect until a row sets yunjinqOn. The percentages are added before they scale
    // the 2000: 0.5146 + 0.075 = 0.5896, hence 1179.2.
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

// Raises the factor from 1.8 to 2.2, that is by 40 points of bonus: 2.2 x 0.45 = 0.99. The rows
// below expect this on the Shunsuiken hits but not on the burst.
const QVariantMap c1{{"ayatoc1On", true}};

} // namespace

class AyatoTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        // Each row gives a talent level, the name of a field and the percentage expected in it.
        // Levels 1 and 10 are sampled, so an offset by one in a level lookup would show.
        levelMultiplierColumns();
        QTest::newRow("hit 4 at 1") << 1 << "hit4dmgpercent" << 29.45;
        QTest::newRow("hit 4 at 10") << 10 << "hit4dmgpercent" << 58.21;
        QTest::newRow("charged at 10") << 10 << "chargedattackdmgpercent" << 256.05;
        QTest::newRow("shunsuiken 1 at 1") << 1 << "shunsuikenhit1dmgpercent" << 52.89;
        QTest::newRow("shunsuiken 1 at 10") << 10 << "shunsuikenhit1dmgpercent" << 104.55;
        QTest::newRow("shunsuiken 3 at 10") << 10 << "shunsuikenhit3dmgpercent" << 128.35;
        QTest::newRow("water illusion at 10") << 10 << "waterillusiondmgpercent" << 200.6;
        QTest::newRow("burst at 1") << 1 << "bloomwaterbladedmgpercent" << 66.46;
        QTest::newRow("burst at 10") << 10 << "bloomwaterbladedmgpercent" << 119.63;
    }

    // ayato() already holds made-up values in several of these fields, such as 101 for the first
    // Shunsuiken hit. The expected 52.89 at level 1 can therefore only appear if the lookup
    // replaces them.
    void multipliers() { checkLevelMultiplier(ayato()); }

    void triples_data()
    {
        // The columns must be declared before a row is added. The empty map in many rows means the
        // state of ayato() unchanged, with four stacks.
        tripleColumns();

        // Shunsuiken multipliers 101, 102 and 50 % of 2000 ATK, plus 800 of Namisen.
        QTest::newRow("shunsuiken 1") << QVariantMap{} << "shunsuikenhit1dmg" << 2820 * 0.81 << 2820 * 1.215
                                      << 2820 * 1.62;
        // 2000 x 1.02 + 800 = 2840. The factors 1.215 and 1.62 are 0.81 x 1.5 and 0.81 x 2, for a
        // crit rate of 50 % and crit damage of 100 %.
        QTest::newRow("shunsuiken 2") << QVariantMap{} << "shunsuikenhit2dmg" << 2840 * 0.81 << 2840 * 1.215
                                      << 2840 * 1.62;
        // 1000 + 800
        QTest::newRow("shunsuiken 3") << QVariantMap{} << "shunsuikenhit3dmg" << 1458.0 << 2187.0 << 2916.0;
        QTest::newRow("no stacks") << QVariantMap{{"namisenstack", 0}} << "shunsuikenhit1dmg" << 2020 * 0.81
                                   << 2020 * 1.215 << 2020 * 1.62;
        // Each stack is worth 200, so the fifth takes the base to 2040 + 1000 = 3040. The state
        // has ayatoc2On at its fixture value here; the stack count is taken directly from the row.
        QTest::newRow("five stacks") << QVariantMap{{"namisenstack", 5}} << "shunsuikenhit2dmg" << 3040 * 0.81
                                     << 3040 * 1.215 << 3040 * 1.62;
        // 35.28 % of ATK (705.6) on the crit as well as in the expectation.
        QTest::newRow("echoes") << QVariantMap{{"echo4pc", true}} << "shunsuikenhit1dmg" << 2820 * 0.81
                                << 3525.6 * 1.215 << 3525.6 * 1.62;
        // At a crit rate of 100 the expectation has to equal the crit column, addend included:
        // (2820 + 705.6) x 1.62 in both.
        QTest::newRow("echoes at CR 100: expectation is the crit")
            << QVariantMap{{"echo4pc", true}, {"allCR", 100.0}} << "shunsuikenhit1dmg" << 2820 * 0.81
            << 3525.6 * 1.62 << 3525.6 * 1.62;
        // Without the cap the expectation would be 0.81 x (1 + 1.4) = 1.944 per point of base and
        // exceed the crit itself.
        QTest::newRow("crit rate capped at 100")
            << QVariantMap{{"allCR", 140.0}} << "shunsuikenhit1dmg" << 2820 * 0.81 << 2820 * 1.62 << 2820 * 1.62;
        QTest::newRow("yun jin") << QVariantMap{{"yunjinqOn", true}} << "shunsuikenhit2dmg" << 4019.2 * 0.81
                                 << 4019.2 * 1.215 << 4019.2 * 1.62;
        // Echoes and Yun Jin (1179.2) on all three hits and the extra one.
        const QVariantMap addends{{"echo4pc", true}, {"yunjinqOn", true}};
        // Bases with Yun Jin's 1179.2 included: 2820, 2840 and 1800 for the three hits, and 9000
        // for the extra one. Echoes is left out because the loop adds it to the expectation and
        // the crit only.
        const std::pair<const char *, double> hits[] = {{"shunsuikenhit1dmg", 3999.2},
                                                        {"shunsuikenhit2dmg", 4019.2},
                                                        {"shunsuikenhit3dmg", 2979.2},
                                                        {"shunsuikenextradmg", 10179.2}};
        // The non-crit column gets the base alone, the other two base + 705.6. The ayaka tests
        // expect 1400 on the crit column for the same switch, so expected values do not carry over
        // between the two characters.
        for (const auto &[triple, base] : hits)
            QTest::addRow("echoes and yun jin on %s", triple) << addends << QString::fromLatin1(triple) << base * 0.81
                                                              << (base + 705.6) * 1.215 << (base + 705.6) * 1.62;
        QTest::newRow("c1 on shunsuiken") << c1 << "shunsuikenhit1dmg" << 2820 * 0.99 << 2820 * 1.485 << 2820 * 1.98;
        // 450 % of ATK without Namisen, whatever the c6 switch holds.
        QTest::newRow("extra") << QVariantMap{} << "shunsuikenextradmg" << 7290.0 << 10935.0 << 14580.0;
        // 9000 x 0.99 = 8910, with the usual 1.5 and 2 for the other columns.
        QTest::newRow("c1 on extra") << c1 << "shunsuikenextradmg" << 8910.0 << 13365.0 << 17820.0;
        // (9000 + 705.6) x 1.215 = 11792.304 and x 1.62 = 15723.072; the non-crit value stays at
        // 9000 x 0.81.
        QTest::newRow("extra with echoes") << QVariantMap{{"echo4pc", true}} << "shunsuikenextradmg" << 7290.0
                                           << 11792.304 << 15723.072;
        QTest::newRow("water illusion") << QVariantMap{} << "waterillusiondmg" << 2060 * 0.81 << 2060 * 1.215
                                        << 2060 * 1.62;
        // All three switches are on, yet the values equal those of the row above: water illusion
        // takes neither the bonus nor the addends of the Shunsuiken hits.
        QTest::newRow("no c1, echoes or yun jin on water illusion")
            << QVariantMap{{"ayatoc1On", true}, {"echo4pc", true}, {"yunjinqOn", true}} << "waterillusiondmg"
            << 2060 * 0.81 << 2060 * 1.215 << 2060 * 1.62;
        // 1.2825 is 0.855 x 1.5, so the burst crits at the common 50 %, unlike ayaka's burst,
        // which is expected at 80 %.
        QTest::newRow("burst takes allCR alone")
            << QVariantMap{} << "bloomwaterbladedmg" << 2080 * 0.855 << 2080 * 1.2825 << 2080 * 1.71;
        QTest::newRow("no c1 on burst") << c1 << "bloomwaterbladedmg" << 2080 * 0.855 << 2080 * 1.2825
                                        << 2080 * 1.71;
        // The resistance factor multiplies everything, so 0 wipes out the Namisen addend too.
        QTest::newRow("immune to hydro")
            << QVariantMap{{"enemyHydrores", 0.0}} << "shunsuikenhit1dmg" << 0.0 << 0.0 << 0.0;
    }

    void triples() { checkTriple(ayato()); }

    void rows_data()
    {
        QTest::addColumn<bool>("c6");
        QTest::addColumn<QStringList>("skillTitles");
        // QTest requires the streamed type to match the column, so the lists are built as
        // QStringList explicitly.
        QTest::newRow("without c6") << false
                                    << QStringList{"Shunsuiken 1-Hit Damage:(101.0%)",
                                                   "Shunsuiken 2-Hit Damage:(102.0%)",
                                                   "Shunsuiken 3-Hit Damage:(50.0%)", "WaterIllusion Damage:(103.0%)"};
        // The extra hit goes in front of water illusion, which moves from index 3 to 4.
        QTest::newRow("with c6") << true
                                 << QStringList{"Shunsuiken 1-Hit Damage:(101.0%)", "Shunsuiken 2-Hit Damage:(102.0%)",
                                                "Shunsuiken 3-Hit Damage:(50.0%)",
                                                QString::fromUtf16(u"Shunsuiken Extra Damage:(450% × 2)"),
                                                "WaterIllusion Damage:(103.0%)"};
    }

    void rows()
    {
        QFETCH(bool, c6);
        QFETCH(QStringList, skillTitles);
        MyHomePageState s = ayato();
        s.ayatoc6On = c6;
        // Chosen with a second decimal so that rounding is visible: the label shows 220.1 while
        // the values have to use 2.2008.
        s.vaporizeDMGpercent = 110.04; // x 2.0 = 220.08
        s.hit4dmgpercent = 58.21;
        s.natkalldmg = {1, 2, 3};
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &loop = p.normal[0];
        QCOMPARE(loop.row.label, QStringLiteral("Normal Attack Damage/per loop:(100%)"));
        QCOMPARE(loop.row.ncColour, swatchColor(Swatch::Grey, 500));
        QCOMPARE(loop.row.values, (DamageTriple{1, 2, 3}));
        QCOMPARE(loop.children.size(), 9u);
        QCOMPARE(loop.children[3].row.label, QString::fromUtf16(u"4-Hit Damage:(58.21% × 2)"));
        // ayato() sets no charged or plunge percentage, and the labels are expected to print 0.0
        // for them.
        QCOMPARE(loop.children[5].row.label, QStringLiteral("Charged Attack Damage:(0.0%)"));
        QCOMPARE(loop.children[8].row.label, QStringLiteral("High Plunge Damage:(0.0%)"));

        QStringList titles;
        // Titles are collected here and compared as a whole after the loop, which checks number
        // and order of the tiles together. The colours and the single Vaporize child are the same
        // for each tile.
        for (const PanelEntry &e : p.skill) {
            titles << e.row.label;
            QCOMPARE(e.kind, PanelEntry::Kind::Tile);
            QCOMPARE(e.row.labelColour, kBlack);
            QCOMPARE(e.row.ncColour, swatchColor(Swatch::Blue, 200));
            QCOMPARE(e.row.cColour, swatchColor(Swatch::Blue, 600));
            QCOMPARE(e.children.size(), 1u);
            const DamageRow &v = e.children[0].row;
            QCOMPARE(v.label, QStringLiteral("Vaporize:(220.1%)"));
            QCOMPARE(v.labelColour, swatchColor(Swatch::Blue));
            QCOMPARE(v.ncColour, swatchColor(Swatch::Blue, 200));
            // Relative to the tile's own values, so one line serves tiles with different damage;
            // the absolute numbers are covered by triples().
            QCOMPARE_TRIPLE(v.values, e.row.values.nc * 2.2008, e.row.values.exp * 2.2008, e.row.values.c * 2.2008);
        }
        QCOMPARE(titles, skillTitles);
        QCOMPARE(p.skill[0].row.values, s.shunsuikenhit1dmg);
        // Index 3 is the extra hit only with c6 on; otherwise water illusion sits there.
        if (c6)
            QCOMPARE(p.skill[3].row.values, s.shunsuikenextradmg);

        QCOMPARE(p.burst.size(), 1u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Bloomwater Blade DMG:(104.0%)"));
        QCOMPARE(p.burst[0].row.values, s.bloomwaterbladedmg);
        QCOMPARE_TRIPLE(p.burst[0].children[0].row.values, 2080 * 0.855 * 2.2008, 2080 * 1.2825 * 2.2008, 2080 * 1.71 * 2.2008);
    }

    void options_data()
    {
        QTest::addColumn<bool>("c2");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("divisions");
        // The divisions equal the upper limit, which puts one slider stop on each whole stack.
        QTest::newRow("up to 4 stacks") << false << 4.0 << 4;
        QTest::newRow("up to 5 with c2") << true << 5.0 << 5;
    }

    void options()
    {
        QFETCH(bool, c2);
        QFETCH(double, to);
        QFETCH(int, divisions);
        MyHomePageState s = ayato();
        s.ayatoc2On = c2;
        // 0.96 is expected as 1.0 in the label, which shows that it is rounded to one decimal.
        s.namisendmgbonuspercent = 0.96;
        s.suiyuunormalatkdmgbonuspercent = 18;
        const OptionControls o = characterUnit(u"ayato")->optionControls();
        const Translate tr = [](const QString &k) { return k; };
        QCOMPARE(o.talents.size(), 3u);
        const ResolvedControl namisen = resolveControl(o.talents[0], s, tr);
        QCOMPARE(namisen.label, QStringLiteral("Namisen:Shunsuiken DMG +1.0% Max HP/Stack"));
        QCOMPARE(namisen.tooltip, namisen.label);
        QCOMPARE(namisen.family, HandlerFamily::DisplayChip);
        QVERIFY(namisen.selected);
        const ResolvedControl stacks = resolveControl(o.talents[1], s, tr);
        // Still 4 in both data rows: c2 raises the upper limit of the range but does not change
        // the chosen stack count.
        QCOMPARE(stacks.label, QStringLiteral("Namisen Stack: 4"));
        QCOMPARE(stacks.range.from, 0.0);
        QCOMPARE(stacks.range.to, to);
        QCOMPARE(stacks.range.divisions, divisions);
        QCOMPARE(stacks.selectedColor, swatchColor(Swatch::Blue));
        QCOMPARE(stacks.backgroundColor, swatchColor(Swatch::Blue, 300));
        const ResolvedControl suiyuu = resolveControl(o.talents[2], s, tr);
        QCOMPARE(suiyuu.label, QStringLiteral("Kamisato Art:Suiyuu:Chara within Normal ATK DMG +18.0%"));
        QCOMPARE(o.talents[2].field, QStringLiteral("suiyuuOn"));
        // The percentage is shown in the label although the switch is off, so the chip tells its
        // effect before it is selected.
        QVERIFY(!suiyuu.selected);

        QStringList fields;
        for (const ControlDescriptor &d : o.constellation) {
            fields << d.field;
            QCOMPARE(d.family, HandlerFamily::FlagChip);
            QCOMPARE(d.selectedColor, swatchColor(Swatch::Blue, 300));
        }
        // Parenthesised because the commas in the braces would otherwise split the macro's
        // arguments.
        QCOMPARE(fields, (QStringList{"ayatoc1On", "ayatoc2On", "ayatoc6On"}));
        QCOMPARE(resolveControl(o.constellation[1], s, tr).selected, c2);

        // Changed last, since the checks above work with ayato as the current character. From here
        // on both lists of controls must be hidden.
        s.currentcharacter = QStringLiteral("yae");
        for (const auto *list : {&o.talents, &o.constellation})
            for (const ControlDescriptor &d : *list)
                QVERIFY(!isShown(d, s));
    }
};

LUMIVANE_TEST(AyatoTest)
#include "ayato_test.moc"
