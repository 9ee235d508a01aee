/*
 * Checks the damage numbers of the ganyu unit and the panel rows built from them. ganyu() puts
 * round inputs on top of the shared character fixture, so each expected value can be worked out by
 * hand as base amount x bonus, DEF and resistance factors x crit factor. The triples table changes
 * a few fields per row and checks one result. The later tests compute a whole state and check
 * sums, labels, colours and the order of entries.
 */
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/characterunit.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// Bonus factors x DEF 0.5 x Cryo resistance 0.9: charged 1 + 0.5 + 0.3 + 0.2
// = 2.0 -> 0.9, bloom 2.4 -> 1.08, skill 1.8 -> 0.81, burst 1.9 -> 0.855.
// EM 137: Hunter's Path adds 137 x 160 / 100 = 219.2 at R1.
MyHomePageState ganyu()
{
    // The fixture comes first, since the lines below overwrite or add to what it sets. The
    // expected values also rest on its ATK of 2000, HP of 20000, crit rate of 50 and crit damage
    // of 100.
    MyHomePageState s = characterFixture(QStringLiteral("ganyu"));
    s.allEM = 137;
    s.bonusCryoDMGpercent = 50;
    s.bonusChargedATKDMGpercent = 30;
    s.bloomBonusChargedATKDMGpercent = 70;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    // The multipliers all differ, so a result that read another attack's percentage gives another
    // number: 101 % of 2000 is 2020, 102 % is 2040, 103 % is 2060.
    s.ganyucaimdmgpercent = 101;
    s.frostflakedmgpercent = 50;
    s.frostflakebloomdmgpercent = 150;
    s.trailoftheqilindmgpercent = 102;
    s.trailoftheqilinhppercent = 10;
    s.celestialshowerdmgpercent = 103;
    return s;
}

const QVariantMap quills{{"shenheepressOn", true}, {"shenheeholdOn", true}, {"shenheatk", 2000}, {"shenheelv", 3}};
// No weapon is named here, so rows using this map rely on the fixture for the bow and for
// refinement 1.
const QVariantMap hunter{{"hunterpassiveOn", true}};

} // namespace

class GanyuTest : public QObject {
    Q_OBJECT
private slots:
    void triples_data()
    {
        // The columns have to exist before the first row is added. Each row then gives the fields
        // to change, the result's name, and its no-crit, expected and crit values.
        tripleColumns();

        // Crit rate 50 and crit damage 100 make the expectation 1.5 times and the crit value 2
        // times the first number: 0.9, 1.35, 1.8.
        QTest::newRow("charged aim") << QVariantMap{} << "ganyucaimdmg" << 2020 * 0.9 << 2020 * 1.35 << 2020 * 1.8;
        QTest::newRow("frostflake") << QVariantMap{} << "frostflakedmg" << 900.0 << 1350.0 << 1800.0;
        // The bloom's factor is 1 + 0.5 + 0.7 + 0.2 = 2.4, with 70 in place of the ordinary
        // charged bonus of 30. 150 % of 2000 is 3000, and 3000 x 1.08 = 3240.
        QTest::newRow("bloom takes its own charged bonus")
            << QVariantMap{} << "frostflakebloomdmg" << 3240.0 << 4860.0 << 6480.0;
        QTest::newRow("skill") << QVariantMap{} << "trailoftheqilindmg" << 2040 * 0.81 << 2040 * 1.215 << 2040 * 1.62;
        // Here the expectation is 1.8 times the no-crit value, 0.855 x 1.8 = 1.539, because the
        // burst's own 30 raises the crit rate from 50 to 80.
        QTest::newRow("burst adds the burst crit rate")
            << QVariantMap{} << "celestialshowerdmg" << 2060 * 0.855 << 2060 * 1.539 << 2060 * 1.71;
        // 52.5 % of 2000 = 1050, once although both switches are on.
        QTest::newRow("quill on charged aim") << quills << "ganyucaimdmg" << 3070 * 0.9 << 3070 * 1.35 << 3070 * 1.8;
        QTest::newRow("quill on frostflake") << quills << "frostflakedmg" << 2050 * 0.9 << 2050 * 1.35 << 2050 * 1.8;
        // The addend joins the base before the factors: (3000 + 1050) x 1.08 = 4374.
        QTest::newRow("quill on bloom") << quills << "frostflakebloomdmg" << 4374.0 << 6561.0 << 8748.0;
        QTest::newRow("quill on skill") << quills << "trailoftheqilindmg" << 3090 * 0.81 << 3090 * 1.215
                                        << 3090 * 1.62;
        QTest::newRow("quill on burst") << quills << "celestialshowerdmg" << 3110 * 0.855 << 3110 * 1.539
                                        << 3110 * 1.71;
        // EM 137 x 160 / 100 = 219.2 at refinement 1, x 320 / 100 = 438.4 at 5.
        QTest::newRow("hunter on charged aim") << hunter << "ganyucaimdmg" << 2239.2 * 0.9 << 2239.2 * 1.35
                                               << 2239.2 * 1.8;
        QTest::newRow("hunter on frostflake") << hunter << "frostflakedmg" << 1219.2 * 0.9 << 1219.2 * 1.35
                                              << 1219.2 * 1.8;
        QTest::newRow("hunter on bloom") << hunter << "frostflakebloomdmg" << 3219.2 * 1.08 << 3219.2 * 1.62
                                         << 3219.2 * 2.16;
        // Only the refinement changes, which doubles the addend: 2020 + 438.4 = 2458.4.
        QTest::newRow("hunter at refinement 5")
            << QVariantMap{{"hunterpassiveOn", true}, {"weaponref", 5}} << "ganyucaimdmg" << 2458.4 * 0.9
            << 2458.4 * 1.35 << 2458.4 * 1.8;
        QTest::newRow("hunter not on skill") << hunter << "trailoftheqilindmg" << 2040 * 0.81 << 2040 * 1.215
                                             << 2040 * 1.62;
        QTest::newRow("hunter not on burst") << hunter << "celestialshowerdmg" << 2060 * 0.855 << 2060 * 1.539
                                             << 2060 * 1.71;
        // The flag can stay on after a change of weapon, so the addend must depend on the weapon
        // too. The expected numbers are those of the plain charged aim.
        QTest::newRow("hunter's flag with another bow")
            << QVariantMap{{"hunterpassiveOn", true}, {"weapon", "amos"}} << "ganyucaimdmg" << 2020 * 0.9
            << 2020 * 1.35 << 2020 * 1.8;
        QTest::newRow("no echoes on her attacks")
            << QVariantMap{{"echo4pc", true}} << "ganyucaimdmg" << 2020 * 0.9 << 2020 * 1.35 << 2020 * 1.8;
        // 70 + 30 reaches exactly 100, so the expectation equals the crit value.
        QTest::newRow("burst reaches crit at CR + burst CR 100")
            << QVariantMap{{"allCR", 70.0}} << "celestialshowerdmg" << 2060 * 0.855 << 2060 * 1.71 << 2060 * 1.71;
        // Without the burst's extra 30 the rate stays at 70: 0.9 x 1.7 = 1.53.
        QTest::newRow("charged aim below crit at CR 70")
            << QVariantMap{{"allCR", 70.0}} << "ganyucaimdmg" << 2020 * 0.9 << 2020 * 1.53 << 2020 * 1.8;
        // The resistance is a plain factor, so 0 wipes out all three values.
        QTest::newRow("immune enemy")
            << QVariantMap{{"enemyCryores", 0.0}} << "celestialshowerdmg" << 0.0 << 0.0 << 0.0;
    }

    void triples() { checkTriple(ganyu()); }

    void sumsAndLotusHp()
    {
        MyHomePageState s = ganyu();
        // With the passive on, the addend of 219.2 is in both parts of the sum, each under its own
        // factor: 3219.2 x 1.08 for the bloom and 1219.2 x 0.9 for the arrow.
        s.hunterpassiveOn = true;
        characterUnit(u"ganyu")->computeDamage(s);
        QCOMPARE_TRIPLE(s.frostflakealldmg, 3219.2 * 1.08 + 1219.2 * 0.9, 3219.2 * 1.62 + 1219.2 * 1.35,
                        3219.2 * 2.16 + 1219.2 * 1.8);
        // 10 % of the fixture's 20000 HP.
        QCOMPARE_REL(s.trailoftheqilinhp, 2000.0);
    }

    void rows()
    {
        MyHomePageState s = ganyu();
        // The labels round this to 180.0 while the damage values use the unrounded factor 1.8003.
        s.meltDMGpercent = 120.02; // x 1.5 = 180.03
        s.hit1dmgpercent = 79.12;
        // Set by hand and expected back unchanged in the first child row, so building the panels
        // must not recompute the generic hits.
        s.hit1dmg = {1, 2, 3};
        const CharacterPanels p = computedPanels(s);

        const QString light200 = swatchColor(Swatch::LightBlue, 200);
        QCOMPARE(p.normal.size(), 4u);
        const PanelEntry &aim = p.normal[0];
        QCOMPARE(aim.kind, PanelEntry::Kind::Tile);
        QCOMPARE(aim.row.label, QStringLiteral("Charged Aim Shoot Damage:(101.0%)"));
        QCOMPARE(aim.row.labelColour, kBlack);
        QCOMPARE(aim.row.ncColour, light200);
        QCOMPARE(aim.row.expColour, swatchColor(Swatch::LightBlue, 400));
        QCOMPARE(aim.row.cColour, swatchColor(Swatch::LightBlue, 600));
        QCOMPARE(aim.row.values, s.ganyucaimdmg);
        // Ten generic attacks come first, from the 1-hit at 0 to the high plunge at 9, and the
        // Melt row closes the list at 10.
        QCOMPARE(aim.children.size(), 11u);
        QCOMPARE(aim.children[0].row.label, QStringLiteral("1-Hit Damage:(79.12%)"));
        QCOMPARE(aim.children[0].row.ncColour, swatchColor(Swatch::Grey, 500));
        QCOMPARE(aim.children[0].row.cColour, swatchColor(Swatch::Grey, 900));
        QCOMPARE(aim.children[0].row.values, (DamageTriple{1, 2, 3}));
        QCOMPARE(aim.children[9].row.label, QStringLiteral("High Plunge Damage:(0.0%)"));
        const DamageRow &melt = aim.children[10].row;
        QCOMPARE(melt.label, QStringLiteral("Melt:(180.0%)"));
        QCOMPARE(melt.labelColour, swatchColor(Swatch::Red));
        QCOMPARE(melt.ncColour, light200);
        QCOMPARE_TRIPLE(melt.values, 2020 * 0.9 * 1.8003, 2020 * 1.35 * 1.8003, 2020 * 1.8 * 1.8003);

        QCOMPARE(p.normal[1].row.label, QStringLiteral("Frostflake Arrow:(50.0%)"));
        QCOMPARE(p.normal[2].row.label, QStringLiteral("Frostflake Bloom:(150.0%)"));
        QCOMPARE(p.normal[3].row.label, QStringLiteral("Frostflake Arrow All"));
        QCOMPARE(p.normal[3].row.values, s.frostflakealldmg);
        QCOMPARE(p.normal[3].children.size(), 1u);
        QCOMPARE_TRIPLE(p.normal[3].children[0].row.values, s.frostflakealldmg.nc * 1.8003,
                        s.frostflakealldmg.exp * 1.8003, s.frostflakealldmg.c * 1.8003);

        QCOMPARE(p.skill.size(), 3u);
        QCOMPARE(p.skill[0].kind, PanelEntry::Kind::Text);
        QCOMPARE(p.skill[0].text, QStringLiteral("Trail of the Qilin HP:(2000.0)"));
        // The bar's length is the HP divided by 500: 2000 / 500 = 4.
        QCOMPARE_REL(p.skill[0].barLength, 4.0);
        QCOMPARE(p.skill[0].barColour, swatchColor(Swatch::Grey, 900));
        QCOMPARE(p.skill[1].kind, PanelEntry::Kind::Gap);
        QCOMPARE(p.skill[2].row.label, QStringLiteral("Trail of the Qilin DMG:(102.0%)"));
        QCOMPARE(p.skill[2].children[0].row.label, QStringLiteral("Melt:(180.0%)"));

        QCOMPARE(p.burst.size(), 1u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Celestial Shower/per Ice Shard:(103.0%)"));
        QCOMPARE_TRIPLE(p.burst[0].children[0].row.values, 2060 * 0.855 * 1.8003, 2060 * 1.539 * 1.8003, 2060 * 1.71 * 1.8003);
    }

    void lotusBarHasNoUpperBound()
    {
        MyHomePageState s = ganyu();
        // 10 % of 300000 is 30000, and 30000 / 500 = 60, so the length keeps growing with the HP
        // and is not clamped.
        s.allHP = 300000;
        const CharacterPanels p = computedPanels(s);
        QCOMPARE(p.skill[0].text, QStringLiteral("Trail of the Qilin HP:(30000.0)"));
        QCOMPARE_REL(p.skill[0].barLength, 60.0);
    }
};

LUMIVANE_TEST(GanyuTest)
#include "ganyu_test.moc"
