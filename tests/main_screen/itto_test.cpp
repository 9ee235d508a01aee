/*
 * Checks a character whose attacks switch between Physical and Geo, with most of the effort spent
 * on which flat addend reaches which attack. itto() supplies the common state; the data rows
 * switch addends on together and one at a time, and the bases they expect show where each one
 * lands. Separate tests cover the multipliers looked up from talent data, the panel layout with
 * its two-row title, and the option controls with their visibility. Toggles and percentages have
 * to be in the state before computedPanels() runs, as the rows are built from them.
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

// Physical factors (x DEF 0.5 x RES 0.8): normal 1.4 -> 0.56, charged 1.6 ->
// 0.64, plunge 1.7 -> 0.68. Geo factors (x 0.5 x 0.9): normal 1.8 -> 0.81,
// charged 2.0 -> 0.9, plunge 2.1 -> 0.945, skill 1.8 -> 0.81. DEF 1000.
// Multipliers of 2000 ATK: hits 1 to 4 101 to 104, combo slash 105, final
// slash 106, Saichimonji 107, plunges 108 to 110, Akaushi Burst 111.
S itto()
{
    // ATK 2000, DEF 1000, 50 % crit rate and 100 % crit DMG are not set below; they come from the
    // fixture. Redhorn's addend depends on that DEF: 40 % of 1000 = 400.
    S s = characterFixture(QStringLiteral("itto"));
    s.bonusPhysicalDMGpercent = 10;
    s.bonusGeoDMGpercent = 50;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusPlungeATKDMGpercent = 40;
    s.bonusSkillDMGpercent = 10;
    distinctMultipliers(s, {&S::hit1dmgpercent, &S::hit2dmgpercent, &S::hit3dmgpercent, &S::hit4dmgpercent,
                            &S::aratakikesagiricomboslashdmgpercent, &S::aratakikesagirifinalslashdmgpercent,
                            &S::saichimonjislashdmgpercent, &S::plungedmgpercent, &S::lplungedmgpercent,
                            &S::hplungedmgpercent, &S::masatsuzetsugiakaushiburstdmgpercent});
    // These inputs have no effect until yunjinqOn is set, so the plain rows expect bare bases. The
    // DEF here belongs to the addend's own formula, 2000 x (0.5146 + 0.075), and is separate from
    // the 1000 that Redhorn uses.
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

const QVariantMap descent{{"royaldescentOn", true}};
const QVariantMap c6{{"ittoc6On", true}};
const QVariantMap oni{{"bloodlineofthecrimsononiOn", true}};
const QVariantMap redhorn{{"weapon", QStringLiteral("redhorn")}}; // 40 % of DEF at refinement 1

// A selection of talents, each with the state field it fills and the text it is looked up by. That
// text is not the panel label: the last key has no space after its colon, while the label in
// rows() does. Its letter differs as well, in step with rows(), where Akaushi Burst sits in the
// skill panel and the hits and slashes in the normal one.
const TalentMultiplier ittoMultipliers[] = {
    {&S::hit1dmgpercent, u"1hitDMG", 'n'},
    {&S::hit4dmgpercent, u"4hitDMG", 'n'},
    {&S::aratakikesagiricomboslashdmgpercent, u"Arataki Kesagiri Combo Slash DMG", 'n'},
    {&S::aratakikesagirifinalslashdmgpercent, u"Arataki Kesagiri Final Slash DMG", 'n'},
    {&S::saichimonjislashdmgpercent, u"Saichimonji Slash DMG", 'n'},
    {&S::lplungedmgpercent, u"LPlungeDMG", 'n'},
    {&S::masatsuzetsugiakaushiburstdmgpercent, u"Masatsu Zetsugi:Akaushi Burst DMG", 's'},
};

} // namespace

// Q_OBJECT in a .cpp file needs the generated moc code included after the class, which is why the
// file ends with itto_test.moc. Without it the meta-object is undefined at link time.
class IttoTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        talentMultiplierRows(ittoMultipliers);
    }

    void multipliers() { checkTalentMultiplierRow(QStringLiteral("itto")); }

    void triples_data()
    {
        // A row streams the overrides, the name of the triple, then the non-crit, expected and
        // crit values. QTest checks the streamed types and does not convert, so zero is written
        // 0.0.
        tripleColumns();

        QTest::newRow("hit 1 physical") << QVariantMap{} << "ittohit1dmg" << 2020 * 0.56 << 2020 * 0.84 << 2020 * 1.12;
        QTest::newRow("hit 4 geo") << descent << "ittohit4dmg" << 2080 * 0.81 << 2080 * 1.215 << 2080 * 1.62;
        QTest::newRow("combo slash physical")
            << QVariantMap{} << "aratakikesagiricomboslashdmg" << 2100 * 0.64 << 2100 * 0.96 << 2100 * 1.28;
        QTest::newRow("final slash geo") << descent << "aratakikesagirifinalslashdmg" << 2120 * 0.9 << 2120 * 1.35
                                         << 2120 * 1.8;
        QTest::newRow("saichimonji physical")
            << QVariantMap{} << "saichimonjislashdmg" << 2140 * 0.64 << 2140 * 0.96 << 2140 * 1.28;
        QTest::newRow("plunge physical") << QVariantMap{} << "ittoplungedmg" << 2160 * 0.68 << 2160 * 1.02
                                         << 2160 * 1.36;
        QTest::newRow("high plunge geo") << descent << "ittohplungedmg" << 2200 * 0.945 << 2200 * 1.4175
                                         << 2200 * 1.89;
        QTest::newRow("akaushi burst") << QVariantMap{} << "masatsuzetsugiakaushiburstdmg" << 2220 * 0.81
                                       << 2220 * 1.215 << 2220 * 1.62;
        QTest::newRow("akaushi burst is geo either way")
            << descent << "masatsuzetsugiakaushiburstdmg" << 2220 * 0.81 << 2220 * 1.215 << 2220 * 1.62;
        // Every addend switched on: Redhorn (400) on the hits and the three
        // charged slashes; Echoes (705.6 in exp, 1400 in c) and Yun Jin
        // (1179.2) on the hits; Crimson Oni (350) on the two Kesagiri slashes.
        const QVariantMap all{{"echo4pc", true},
                              {"yunjinqOn", true},
                              {"bloodlineofthecrimsononiOn", true},
                              {"weapon", QStringLiteral("redhorn")}};
        // Redhorn and Yun Jin (400 + 1179.2 = 1579.2) count in all three values; Echoes raises the
        // sum to 2284.8 in expectation and 2979.2 on a crit. Hit 1 without a crit is 3599.2 x
        // 0.56.
        for (const auto &[hit, base] : {std::pair{1, 2020.0}, {2, 2040.0}, {3, 2060.0}, {4, 2080.0}})
            QTest::addRow("every addend on hit %d", hit)
                << all << QStringLiteral("ittohit%1dmg").arg(hit) << (base + 1579.2) * 0.56 << (base + 2284.8) * 0.84
                << (base + 2979.2) * 1.12;
        // The bases already contain their addends: 2100 + 400 + 350 = 2850, 2120 + 400 + 350 =
        // 2870, and 2140 + 400 = 2540 for Saichimonji, which Crimson Oni passes by.
        const std::pair<const char *, double> others[] = {
            {"aratakikesagiricomboslashdmg", 2850}, {"aratakikesagirifinalslashdmg", 2870},
            {"saichimonjislashdmg", 2540}};
        for (const auto &[triple, base] : others)
            QTest::addRow("every addend on %s", triple)
                << all << QString::fromLatin1(triple) << base * 0.64 << base * 0.96 << base * 1.28;
        // The same overrides must leave plunges at their bare bases, so an addend applied too
        // widely shows up here.
        const std::pair<const char *, double> plunges[] = {
            {"ittoplungedmg", 2160}, {"ittolplungedmg", 2180}, {"ittohplungedmg", 2200}};
        for (const auto &[triple, base] : plunges)
            QTest::addRow("no addend on %s", triple)
                << all << QString::fromLatin1(triple) << base * 0.68 << base * 1.02 << base * 1.36;
        QTest::newRow("no addend on akaushi burst")
            << all << "masatsuzetsugiakaushiburstdmg" << 2220 * 0.81 << 2220 * 1.215 << 2220 * 1.62;
        // Crit DMG 170 on the charged slashes: exp x 1.85, c x 2.7.
        QTest::newRow("c6 on combo slash") << c6 << "aratakikesagiricomboslashdmg" << 2100 * 0.64 << 2100 * 1.184
                                           << 2100 * 1.728;
        // Saichimonji counts as a charged slash for this crit bonus, although it gets nothing from
        // Crimson Oni.
        QTest::newRow("c6 on saichimonji") << c6 << "saichimonjislashdmg" << 2140 * 0.64 << 2140 * 1.184
                                           << 2140 * 1.728;
        QTest::newRow("c6 leaves hits alone") << c6 << "ittohit2dmg" << 2040 * 0.56 << 2040 * 0.84 << 2040 * 1.12;
        QTest::newRow("c6 leaves plunges alone") << c6 << "ittolplungedmg" << 2180 * 0.68 << 2180 * 1.02
                                                 << 2180 * 1.36;
        QTest::newRow("crimson oni on combo slash")
            << oni << "aratakikesagiricomboslashdmg" << 2450 * 0.64 << 2450 * 0.96 << 2450 * 1.28;
        QTest::newRow("crimson oni on final slash")
            << oni << "aratakikesagirifinalslashdmg" << 2470 * 0.64 << 2470 * 0.96 << 2470 * 1.28;
        QTest::newRow("no crimson oni on saichimonji")
            << oni << "saichimonjislashdmg" << 2140 * 0.64 << 2140 * 0.96 << 2140 * 1.28;
        QTest::newRow("redhorn alone on hit 3") << redhorn << "ittohit3dmg" << 2460 * 0.56 << 2460 * 0.84
                                                << 2460 * 1.12;
        // The three bases differ because Echoes adds nothing to the non-crit value: 2080, then
        // 2080 + 705.6, then 2080 + 1400.
        QTest::newRow("echoes alone on hit 4 with the usual share")
            << QVariantMap{{"echo4pc", true}} << "ittohit4dmg" << 2080 * 0.56 << 2785.6 * 0.84 << 3480 * 1.12;
        QTest::newRow("yun jin alone on hit 2")
            << QVariantMap{{"yunjinqOn", true}} << "ittohit2dmg" << 3219.2 * 0.56 << 3219.2 * 0.84 << 3219.2 * 1.12;
        QTest::newRow("hit below crit at CR 70")
            << QVariantMap{{"allCR", 70.0}} << "ittohit1dmg" << 2020 * 0.56 << 2020 * 0.952 << 2020 * 1.12;
        // A Geo factor of zero wipes out the hit only while royaldescentOn makes it Geo; the
        // physical hit in the next row keeps its full value.
        QTest::newRow("immune to geo, geo hit")
            << QVariantMap{{"enemyGeores", 0.0}, {"royaldescentOn", true}} << "ittohit1dmg" << 0.0 << 0.0 << 0.0;
        QTest::newRow("immune to geo, physical hit")
            << QVariantMap{{"enemyGeores", 0.0}} << "ittohit1dmg" << 2020 * 0.56 << 2020 * 0.84 << 2020 * 1.12;
    }

    // itto() is called again for each data row, so overrides from one row cannot carry over into
    // the next.
    void triples() { checkTriple(itto()); }

    void rows_data()
    {
        QTest::addColumn<bool>("descent");
        QTest::addColumn<QString>("ncColour");
        QTest::addColumn<QString>("cColour");
        QTest::newRow("physical") << false << swatchColor(Swatch::Grey, 500) << swatchColor(Swatch::Grey, 900);
        QTest::newRow("geo") << true << swatchColor(Swatch::Yellow, 600) << swatchColor(Swatch::Yellow, 800);
    }

    void rows()
    {
        // Inside this function the fetched bool hides the override map of the same name declared
        // near the top of the file.
        QFETCH(bool, descent);
        QFETCH(QString, ncColour);
        QFETCH(QString, cColour);
        S s = itto();
        s.royaldescentOn = descent;
        // Replaces 107 with a value that has two decimals, because this label prints both of them
        // (90.47%), while the other percentages checked here show one.
        s.saichimonjislashdmgpercent = 90.47;
        const CharacterPanels p = computedPanels(s);

        // One tile whose title is the two Arataki Kesagiri rows, upper then lower.
        QCOMPARE(p.normal.size(), 1u);
        // The size check has to come first: QCOMPARE leaves the function on a mismatch, so an
        // empty list fails the test before anything is indexed. The reference stays valid as long
        // as p does.
        const PanelEntry &tile = p.normal[0];
        QCOMPARE(tile.kind, PanelEntry::Kind::Tile);
        QCOMPARE(tile.row.label, QStringLiteral("Arataki Kesagiri Combo Slash:(105.0%)"));
        QCOMPARE(tile.row.values, s.aratakikesagiricomboslashdmg);
        QCOMPARE(tile.row.ncColour, ncColour);
        QCOMPARE(tile.titleBelow.size(), 1u);
        const DamageRow &lower = tile.titleBelow[0];
        QCOMPARE(lower.label, QStringLiteral("Arataki Kesagiri Final Slash:(106.0% )"));
        QCOMPARE(lower.values, s.aratakikesagirifinalslashdmg);
        QCOMPARE(lower.labelColour, kBlack);
        QCOMPARE(lower.cColour, cColour);
        // The order is Saichimonji at 0, hits 1 to 4 at 1 to 4 and the plunges at 5 to 7, which
        // makes 8. The combo and final slashes are not among them, as they form the title.
        QCOMPARE(tile.children.size(), 8u);
        QCOMPARE(tile.children[0].row.label, QStringLiteral("Saichimonji Slash:(90.47% )"));
        QCOMPARE(tile.children[0].row.values, s.saichimonjislashdmg);
        QCOMPARE(tile.children[4].row.label, QStringLiteral("4-Hit Damage:(104.0%)"));
        QCOMPARE(tile.children[4].row.values, s.ittohit4dmg);
        // Both palettes use shade 700 for the expected value, so it is picked here from the toggle
        // instead of taking a third colour column.
        QCOMPARE(tile.children[4].row.expColour, descent ? swatchColor(Swatch::Yellow, 700)
                                                          : swatchColor(Swatch::Grey, 700));
        QCOMPARE(tile.children[7].row.values, s.ittohplungedmg);

        QCOMPARE(p.skill.size(), 3u);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Masatsu Zetsugi: Akaushi Burst DMG:(111.0%)"));
        // Yellow in both data rows: Akaushi Burst is Geo whether or not royaldescentOn is set.
        QCOMPARE(p.skill[0].row.ncColour, swatchColor(Swatch::Yellow, 600));
        QCOMPARE(p.skill[1].kind, PanelEntry::Kind::Gap);
        QCOMPARE(p.skill[2].kind, PanelEntry::Kind::Text);
        // itto() sets no HP, so this figure follows from the fixture's inputs and would move with
        // them.
        QCOMPARE(p.skill[2].text, QStringLiteral("Masatsu Zetsugi: Akaushi Burst HP:(20000.0)"));
        QCOMPARE_REL(p.skill[2].barLength, 40.0);
        QCOMPARE(p.skill[2].barColour, swatchColor(Swatch::Grey, 900));
        QVERIFY(p.burst.empty());
    }

    void options()
    {
        const OptionControls o = characterUnit(u"itto")->optionControls();
        QCOMPARE(o.talents.size(), 2u);
        QCOMPARE(o.talents[0].field, QStringLiteral("royaldescentOn"));
        QCOMPARE(o.talents[1].field, QStringLiteral("bloodlineofthecrimsononiOn"));
        QVERIFY(o.talents[0].line == LineBreak::Own && o.talents[1].line == LineBreak::Own);
        QVERIFY(o.talents[0].selectedColor.isEmpty());
        QCOMPARE(o.constellation.size(), 1u);
        QCOMPARE(o.constellation[0].field, QStringLiteral("ittoc6On"));
        // Returns the key unchanged, so the composed label can be compared with its English source
        // text without loading a language.
        const Translate tr = [](const QString &k) { return k; };
        S mine = itto();
        // With zero constellations the C6 control must still be shown: visibility depends on the
        // character, not on the constellation owned. The second state, for another character,
        // checks that both controls are hidden there.
        mine.cons = 0;
        S other = characterFixture(QStringLiteral("eula"));
        for (const ControlDescriptor &c : {o.talents[1], o.constellation[0]}) {
            QVERIFY(isShown(c, mine));
            QVERIFY(!isShown(c, other));
        }
        QCOMPARE(composeLabel(o.constellation[0].label, mine, tr),
                 QStringLiteral("Constellation6: Charged Attacks Crit DMG +70%"));
    }
};

LUMIVANE_TEST(IttoTest)
#include "itto_test.moc"
