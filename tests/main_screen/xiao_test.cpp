/*
 * Checks Xiao's damage figures, the rows of his damage panels and his option controls against
 * fixed expected values. The tests start from the state that xiao() builds: the damage tests pass
 * it to shared checks, while the panel and option tests first change a few fields and then inspect
 * what is built from it. Qt Test runs a slot ending in _data before the slot of the same name, so
 * each pair must agree on names, columns and column types. The expected triples follow from the
 * numbers set in xiao(), so a change there calls for new figures in triples_data().
 */
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/characterunit.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// Physical factors (x DEF 0.5 x RES 0.8): normal 1.4 -> 0.56, charged 1.6 ->
// 0.64, plunge 1.7 -> 0.68. Anemo factors (x 0.5 x 0.9): normal 1.8 -> 0.81,
// charged 2.0 -> 0.9, plunge 2.1 -> 0.945, skill 1.8 -> 0.81. Multipliers of
// 2000 ATK: hits 1 to 6 101 to 106, charged 107, plunges 108 to 110, skill 111.
MyHomePageState xiao()
{
    using S = MyHomePageState;
    // The fixture supplies what is not set here. The expected figures need 2000 ATK, crit rate 50,
    // crit damage 100 and a further 20 % bonus from it: normal physical is 1 + 0.1 + 0.1 + 0.2 =
    // 1.4.
    S s = characterFixture(QStringLiteral("xiao"));
    s.bonusAnemoDMGpercent = 50;
    s.bonusPhysicalDMGpercent = 10;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusPlungeATKDMGpercent = 40;
    s.bonusSkillDMGpercent = 10;
    // The place in the list sets the number, so a triple computed from a neighbour's multiplier
    // ends up 20 off before the factors. Moving or inserting a field shifts the bases in
    // triples_data() and the percentages in the labels of rows().
    distinctMultipliers(s, {&S::hit1dmgpercent, &S::hit2dmgpercent, &S::hit3dmgpercent, &S::hit4dmgpercent,
                            &S::hit5dmgpercent, &S::hit6dmgpercent, &S::chargedattackdmgpercent,
                            &S::plungedmgpercent, &S::lplungedmgpercent, &S::hplungedmgpercent,
                            &S::lemniscaticwindcyclingdmgpercent});
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

// State fields by name, laid over xiao() for one row. The flag turns his normal, charged and
// plunging hits from physical to Anemo. Locals called bane hide this map in rows(), options_data()
// and options().
const QVariantMap bane{{"baneofallevilOn", true}};

} // namespace

class XiaoTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        levelMultiplierColumns();
        QTest::newRow("hit 1 at 1") << 1 << "hit1dmgpercent" << 27.54;
        QTest::newRow("hit 1 at 10") << 10 << "hit1dmgpercent" << 49.13;
        QTest::newRow("charged at 1") << 1 << "chargedattackdmgpercent" << 121.09;
        QTest::newRow("charged at 10") << 10 << "chargedattackdmgpercent" << 216.03;
        QTest::newRow("high plunge at 10") << 10 << "hplungedmgpercent" << 404.03;
        QTest::newRow("skill at 1") << 1 << "lemniscaticwindcyclingdmgpercent" << 252.8;
        QTest::newRow("skill at 10") << 10 << "lemniscaticwindcyclingdmgpercent" << 455.04;
    }

    // Qt Test calls this once per row, and xiao() builds a new state for each call, so no row sees
    // what another one changed.
    void multipliers() { checkLevelMultiplier(xiao()); }

    void triples_data()
    {
        tripleColumns();

        // In order: overrides, triple, damage without crit, expected damage, crit damage. Hit 1 is
        // 2000 x 1.01 = 2020, times 0.56; crit rate 50 with crit damage 100 makes the expectation
        // 1.5 times that, a crit 2 times.
        QTest::newRow("hit 1 physical") << QVariantMap{} << "xiaohit1dmg" << 2020 * 0.56 << 2020 * 0.84 << 2020 * 1.12;
        QTest::newRow("hit 6 physical") << QVariantMap{} << "xiaohit6dmg" << 2120 * 0.56 << 2120 * 0.84 << 2120 * 1.12;
        QTest::newRow("hit 1 anemo") << bane << "xiaohit1dmg" << 2020 * 0.81 << 2020 * 1.215 << 2020 * 1.62;
        QTest::newRow("hit 6 anemo") << bane << "xiaohit6dmg" << 2120 * 0.81 << 2120 * 1.215 << 2120 * 1.62;
        // Yun Jin adds 1179.2 to all three; Echoes 35.28 % of ATK (705.6) to
        // the expectation and 70 % (1400) to the crit: on every normal hit.
        const QVariantMap addends{{"echo4pc", true}, {"yunjinqOn", true}};
        // The addends join the base before the factors and are scaled with it. Hit 1 without crit
        // is (2020 + 1179.2) x 0.56 = 1791.55.
        for (int hit = 1; hit <= 6; ++hit) {
            const double base = 2000 + 20 * hit;
            QTest::addRow("echoes and yun jin on hit %d", hit)
                << addends << QStringLiteral("xiaohit%1dmg").arg(hit) << (base + 1179.2) * 0.56
                << (base + 1884.8) * 0.84 << (base + 2579.2) * 1.12;
        }
        QTest::newRow("charged physical") << QVariantMap{} << "xiaochargedatkdmg" << 2140 * 0.64 << 2140 * 0.96
                                          << 2140 * 1.28;
        QTest::newRow("charged anemo") << bane << "xiaochargedatkdmg" << 2140 * 0.9 << 2140 * 1.35 << 2140 * 1.8;
        // The same overrides as for the hits, yet the plain figures stay: with Yun Jin's share the
        // first value would be (2140 + 1179.2) x 0.64.
        QTest::newRow("no echoes or yun jin on charged")
            << addends << "xiaochargedatkdmg" << 2140 * 0.64 << 2140 * 0.96 << 2140 * 1.28;
        QTest::newRow("plunge physical") << QVariantMap{} << "xiaoplungedmg" << 2160 * 0.68 << 2160 * 1.02
                                         << 2160 * 1.36;
        QTest::newRow("low plunge physical") << QVariantMap{} << "xiaolplungedmg" << 2180 * 0.68 << 2180 * 1.02
                                             << 2180 * 1.36;
        QTest::newRow("high plunge anemo") << bane << "xiaohplungedmg" << 2200 * 0.945 << 2200 * 1.4175
                                           << 2200 * 1.89;
        QTest::newRow("no echoes or yun jin on plunge")
            << addends << "xiaohplungedmg" << 2200 * 0.68 << 2200 * 1.02 << 2200 * 1.36;
        QTest::newRow("skill") << QVariantMap{} << "lemniscaticwindcyclingdmg" << 2220 * 0.81 << 2220 * 1.215
                               << 2220 * 1.62;
        QTest::newRow("skill the same in the burst state")
            << bane << "lemniscaticwindcyclingdmg" << 2220 * 0.81 << 2220 * 1.215 << 2220 * 1.62;
        // At crit rate 70 the expectation is 0.81 x 1.7 = 1.377. Adding a burst crit rate of 30
        // would reach 100 and give 1.62.
        QTest::newRow("skill takes no burst crit rate")
            << QVariantMap{{"allCR", 70.0}} << "lemniscaticwindcyclingdmg" << 2220 * 0.81 << 2220 * 1.377
            << 2220 * 1.62;
        // Without the cap, 130 would make the expectation 0.56 x 2.3 = 1.288, more than a crit
        // deals.
        QTest::newRow("crit rate capped at 100")
            << QVariantMap{{"allCR", 130.0}} << "xiaohit1dmg" << 2020 * 0.56 << 2020 * 1.12 << 2020 * 1.12;
        // The field holds the factor itself, not a percentage: 0 wipes out the hit. The next row
        // is the same hit without the flag, which uses the physical factor and is untouched.
        QTest::newRow("immune to anemo, anemo hit")
            << QVariantMap{{"enemyAnemores", 0.0}, {"baneofallevilOn", true}} << "xiaohit4dmg" << 0.0 << 0.0 << 0.0;
        QTest::newRow("immune to anemo, physical hit")
            << QVariantMap{{"enemyAnemores", 0.0}} << "xiaohit4dmg" << 2080 * 0.56 << 2080 * 0.84 << 2080 * 1.12;
    }

    void triples() { checkTriple(xiao()); }

    void rows_data()
    {
        QTest::addColumn<bool>("bane");
        QTest::addColumn<QString>("ncColour");
        QTest::addColumn<QString>("cColour");
        QTest::newRow("physical") << false << swatchColor(Swatch::Grey, 500) << swatchColor(Swatch::Grey, 900);
        QTest::newRow("anemo") << true << swatchColor(Swatch::Green, 200) << swatchColor(Swatch::Green, 600);
    }

    void rows()
    {
        QFETCH(bool, bane);
        QFETCH(QString, ncColour);
        QFETCH(QString, cColour);
        MyHomePageState s = xiao();
        s.baneofallevilOn = bane;
        // Replaces the 101 from xiao() to show the precision: the 1-hit label keeps two decimals,
        // the 4-hit label one.
        s.hit1dmgpercent = 27.54;
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &title = p.normal[0];
        QCOMPARE(title.kind, PanelEntry::Kind::Tile);
        QCOMPARE(title.row.label, QStringLiteral("High Plunge Damage:(110.0%)"));
        QCOMPARE(title.row.labelColour, kBlack);
        QCOMPARE(title.row.ncColour, ncColour);
        QCOMPARE(title.row.cColour, cColour);
        // Compared with the state's field because this test is about which triple lands in which
        // row; the numbers themselves are checked by triples().
        QCOMPARE(title.row.values, s.xiaohplungedmg);
        // The hits start at index 0, the charged attack is at 6 and the low plunge at 8. The high
        // plunge is the tile's own row.
        QCOMPARE(title.children.size(), 9u);
        QCOMPARE(title.children[0].row.label, QString::fromUtf16(u"1-Hit Damage:(27.54% × 2)"));
        QCOMPARE(title.children[0].row.ncColour, ncColour);
        QCOMPARE(title.children[0].row.values, s.xiaohit1dmg);
        QCOMPARE(title.children[3].row.label, QString::fromUtf16(u"4-Hit Damage:(104.0% × 2)"));
        QCOMPARE(title.children[5].row.label, QStringLiteral("6-Hit Damage:(106.0%)"));
        QCOMPARE(title.children[6].row.label, QStringLiteral("Charged Attack Damage:(107.0% )"));
        QCOMPARE(title.children[6].row.values, s.xiaochargedatkdmg);
        QCOMPARE(title.children[8].row.label, QStringLiteral("Low Plunge Damage:(109.0%)"));
        QCOMPARE(title.children[8].row.values, s.xiaolplungedmg);

        QCOMPARE(p.skill.size(), 1u);
        QCOMPARE(p.skill[0].kind, PanelEntry::Kind::Row);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Lemniscatic Wind Cycling DMG:(111.0%)"));
        // Both data rows pass here, so the skill has to stay Anemo green with the flag off as
        // well.
        QCOMPARE(p.skill[0].row.ncColour, swatchColor(Swatch::Green, 200));
        QCOMPARE(p.skill[0].row.values, s.lemniscaticwindcyclingdmg);
        QVERIFY(p.burst.empty());
    }

    void options_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("bane");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("selected");
        const QString bane = QStringLiteral("Bane of All Evil: Normal/Charged/Plunging Attack DMG + 70.0%");
        const QString conqueror = QStringLiteral("Conqueror of Evil: DMG + 25%");
        const QString eon = QStringLiteral("Dissolution Eon: Skill DMG + 0%");
        // Each display chip is followed by its value chips. "15" occurs in both runs, so only the
        // order tells the two apart.
        const QStringList all{bane, conqueror, "5", "10", "15", "20", "25", eon, "0", "15", "30", "45"};
        // 25 and 0 are selected because the state holds those values. Eon is selected without the
        // flag, Conqueror only with it.
        QTest::newRow("off") << "xiao" << false << all << QStringList{"25", eon, "0"};
        QTest::newRow("burst state") << "xiao" << true << all << QStringList{bane, conqueror, "25", eon, "0"};
        QTest::newRow("another character") << "hutao" << true << QStringList{} << QStringList{};
    }

    void options()
    {
        QFETCH(QString, character);
        QFETCH(bool, bane);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, selected);
        MyHomePageState s = xiao();
        s.currentcharacter = character;
        s.baneofallevilOn = bane;
        s.baneofallevilbonusdmgpercent = 70;
        // Xiao's unit is asked even in the hutao row; whether its controls show is decided later,
        // from the state's current character.
        const OptionControls o = characterUnit(u"xiao")->optionControls();
        QVERIFY(o.constellation.empty());
        QStringList labels, on;
        // Gives back the key, so the labels are compared untranslated.
        const Translate tr = [](const QString &k) { return k; };
        for (const ControlDescriptor &d : o.talents) {
            const ResolvedControl r = resolveControl(d, s, tr);
            // Leaving before the selection is read keeps a hidden control out of both lists.
            if (!r.shown)
                continue;
            labels << r.label;
            if (r.selected)
                on << r.label;
            if (r.kind == ControlKind::FilterChip) {
                QCOMPARE(r.tooltip, r.label);
                QCOMPARE(r.selectedColor, swatchColor(Swatch::Green));
            }
        }
        QCOMPARE(labels, shown);
        QCOMPARE(on, selected);
    }

    void chipsWriteTheirFields()
    {
        const OptionControls o = characterUnit(u"xiao")->optionControls();
        // The indexes follow the order listed in options_data(): 1 and 7 are the display chips, 6
        // and 11 the last value chip of each run. A control added in between moves them.
        QCOMPARE(o.talents[0].id, QStringLiteral("xiao/flagchip:baneofallevilOn"));
        QCOMPARE(o.talents[1].family, HandlerFamily::DisplayChip);
        QCOMPARE(o.talents[6].field, QStringLiteral("conquerorofevildmgpercent"));
        QCOMPARE(o.talents[6].constant, 25);
        QCOMPARE(o.talents[7].family, HandlerFamily::DisplayChip);
        QCOMPARE(o.talents[11].field, QStringLiteral("dissolutioneondmgpercent"));
        QCOMPARE(o.talents[11].constant, 45);
    }
};

// A Q_OBJECT class defined in a .cpp needs its generated moc code included after the class, hence
// the include at the end.
LUMIVANE_TEST(XiaoTest)
#include "xiao_test.moc"
