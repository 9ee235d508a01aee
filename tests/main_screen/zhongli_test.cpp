/*
 * Checks Zhongli's talent values by level, his damage triples, the absorption of his shield, his
 * panel rows and his option controls. The tests share a builder with round percentages that differ
 * from the talent table, so results can be worked out by hand. Much of the arithmetic concerns max
 * HP, which adds a flat amount to skill and burst before the bonuses are applied. The controls are
 * read from the character unit itself and resolved against a state, which shows what is visible
 * and selected for a given character.
 */
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/characterunit.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// Geo factors (x DEF 0.5 x RES 0.9): skill 1 + 0.5 + 0.1 + 0.2 = 1.8 -> 0.81,
// burst 1.9 -> 0.855. Max HP adds 380 (1.9 %) to the skill hits and 6600
// (33 %) to the burst.
MyHomePageState zhongli()
{
    // The fixture supplies 2000 ATK, 20000 HP, crit rate 50 and crit damage 100, on which the
    // expected values depend.
    MyHomePageState s = characterFixture(QStringLiteral("zhongli"));
    s.bonusGeoDMGpercent = 50;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    s.stonestelepressdmgpercent = 101;
    s.stonesteleholddmgpercent = 102;
    s.resonancedmgpercent = 50;
    s.planetbefalldmgpercent = 103;
    // Flat part of the shield; the next field adds a percentage of max HP: 1000 + 10 % of 20000 =
    // 3000 before further factors.
    s.zhonglishieldbaseabsorption = 1000;
    s.zhongliadditionalshieldabsorptionpercent = 10;
    return s;
}

} // namespace

class ZhongliTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        // A row holds the level, the field to read and its expected value.
        levelMultiplierColumns();
        QTest::newRow("hit 5 at 1") << 1 << "hit5dmgpercent" << 10.75;
        QTest::newRow("hit 5 at 10") << 10 << "hit5dmgpercent" << 21.25;
        QTest::newRow("charged at 10") << 10 << "chargedattackdmgpercent" << 219.48;
        // The builder sets this field to 101, and the other skill, shield and burst fields in this
        // table also start away from the values listed, so one that is not updated fails.
        QTest::newRow("press at 1") << 1 << "stonestelepressdmgpercent" << 16.0;
        QTest::newRow("press at 10") << 10 << "stonestelepressdmgpercent" << 28.8;
        QTest::newRow("hold at 10") << 10 << "stonesteleholddmgpercent" << 144.0;
        QTest::newRow("resonance at 10") << 10 << "resonancedmgpercent" << 57.6;
        QTest::newRow("shield base at 1") << 1 << "zhonglishieldbaseabsorption" << 1232.0;
        QTest::newRow("shield base at 10") << 10 << "zhonglishieldbaseabsorption" << 2712.0;
        QTest::newRow("shield share at 10") << 10 << "zhongliadditionalshieldabsorptionpercent" << 23.04;
        QTest::newRow("burst at 1") << 1 << "planetbefalldmgpercent" << 401.08;
        QTest::newRow("burst at 10") << 10 << "planetbefalldmgpercent" << 899.72;
    }

    void multipliers() { checkLevelMultiplier(zhongli()); }

    void triples_data()
    {
        tripleColumns();

        // Press 101 %, hold 102 % and burst 103 % of 2000 ATK.
        QTest::newRow("press") << QVariantMap{} << "stonestelepressdmg" << 2400 * 0.81 << 2400 * 1.215 << 2400 * 1.62;
        QTest::newRow("hold") << QVariantMap{} << "stonesteleholddmg" << 2420 * 0.81 << 2420 * 1.215 << 2420 * 1.62;
        // 1000 + 380
        QTest::newRow("resonance") << QVariantMap{} << "resonancedmg" << 1117.8 << 1676.7 << 2235.6;
        // 2060 + 6600 = 8660. The expected factor is 0.855 x 1.5, crit rate 50; adding the
        // fixture's burst crit rate of 30 would make it x 1.8.
        QTest::newRow("burst takes allCR alone") << QVariantMap{} << "planetbefalldmg" << 8660 * 0.855 << 8660 * 1.2825
                                                 << 8660 * 1.71;
        // 760 more on the skill, 13,200 more on the burst.
        QTest::newRow("press at 40000 HP")
            << QVariantMap{{"allHP", 40000.0}} << "stonestelepressdmg" << 2780 * 0.81 << 2780 * 1.215 << 2780 * 1.62;
        // 2060 + 13200 = 15260.
        QTest::newRow("burst at 40000 HP")
            << QVariantMap{{"allHP", 40000.0}} << "planetbefalldmg" << 15260 * 0.855 << 15260 * 1.2825
            << 15260 * 1.71;
        // Crit rate 120 must count as 100, which makes the expected value equal to the crit value.
        QTest::newRow("burst crit rate capped at 100")
            << QVariantMap{{"allCR", 120.0}} << "planetbefalldmg" << 8660 * 0.855 << 8660 * 1.71 << 8660 * 1.71;
        // Both switches are on, yet the result must equal the plain press row.
        QTest::newRow("no echoes or yun jin on the skill")
            << QVariantMap{{"echo4pc", true}, {"yunjinqOn", true}} << "stonestelepressdmg" << 2400 * 0.81
            << 2400 * 1.215 << 2400 * 1.62;
        // The HP addend sits inside the product, so a resistance multiplier of 0 removes it too.
        QTest::newRow("immune to geo, skill")
            << QVariantMap{{"enemyGeores", 0.0}} << "resonancedmg" << 0.0 << 0.0 << 0.0;
        QTest::newRow("immune to geo, burst")
            << QVariantMap{{"enemyGeores", 0.0}} << "planetbefalldmg" << 0.0 << 0.0 << 0.0;
    }

    void triples() { checkTriple(zhongli()); }

    void shield_data()
    {
        QTest::addColumn<double>("hp");
        QTest::addColumn<double>("strength");
        QTest::addColumn<double>("geoRes");
        QTest::addColumn<double>("absorption");
        // (1000 + 10 % of 20000) x 1.5 = 4500.
        QTest::newRow("no strength") << 20000.0 << 0.0 << 0.9 << 4500.0;
        // The strength is a percentage on top of the whole: 4500 x 1.25 = 5625. It is set directly
        // here, not through the stack slider.
        QTest::newRow("five stacks") << 20000.0 << 25.0 << 0.9 << 5625.0;
        // (1000 + 4000) x 1.5 = 7500; doubling HP leaves the flat part alone, so the result does
        // not double.
        QTest::newRow("more hp") << 40000.0 << 0.0 << 0.9 << 7500.0;
        // Enemy resistance scales damage dealt, so at 0 the absorption must stay at 4500.
        QTest::newRow("geo immunity does not touch it") << 20000.0 << 0.0 << 0.0 << 4500.0;
    }

    void shield()
    {
        QFETCH(double, hp);
        QFETCH(double, strength);
        QFETCH(double, geoRes);
        QFETCH(double, absorption);
        MyHomePageState s = zhongli();
        s.allHP = hp;
        s.bonusshieldstrength = strength;
        // These overrides have to be in place before computeDamage, which derives the absorption
        // from them.
        s.enemyGeores = geoRes;
        characterUnit(u"zhongli")->computeDamage(s);
        QCOMPARE_REL(s.jadeshieldabsorption, absorption);
    }

    void rows_data()
    {
        QTest::addColumn<int>("barScale");
        QTest::addColumn<double>("barLength");
        // For the same absorption of 4500, the bar length follows the scale in proportion: 10
        // gives 90, so 5 gives 45.
        QTest::newRow("full scale") << 10 << 90.0;
        QTest::newRow("half scale") << 5 << 45.0;
    }

    void rows()
    {
        QFETCH(int, barScale);
        QFETCH(double, barLength);
        MyHomePageState s = zhongli();
        s.damagebarscale = barScale;
        s.hit5dmgpercent = 21.25;
        // Markers that Zhongli's calculation must not overwrite; the loop tile and its 5-hit row
        // have to show them unchanged.
        s.natkalldmg = {1, 2, 3};
        s.hit5dmg = {4, 5, 6};
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &loop = p.normal[0];
        QCOMPARE(loop.kind, PanelEntry::Kind::Tile);
        QCOMPARE(loop.row.label, QStringLiteral("Normal Attack Damage/per loop:(100%)"));
        QCOMPARE(loop.row.labelColour, kBlack);
        QCOMPARE(loop.row.ncColour, swatchColor(Swatch::Grey, 500));
        QCOMPARE(loop.row.values, (DamageTriple{1, 2, 3}));
        QCOMPARE(loop.children.size(), 10u);
        QCOMPARE(loop.children[0].row.label, QString::fromUtf16(u"1-Hit Damage:(0.0% × 2)"));
        // 21.25 needs two decimals, so a label rounded to one place would fail here.
        QCOMPARE(loop.children[4].row.label, QString::fromUtf16(u"5-Hit Damage:(21.25% × 4)"));
        QCOMPARE(loop.children[4].row.values, (DamageTriple{4, 5, 6}));
        QCOMPARE(loop.children[6].row.label, QStringLiteral("Charged Attack Damage:(0.0% )"));
        QCOMPARE(loop.children[9].row.label, QStringLiteral("High Plunge Damage:(0.0%)"));

        // Press, hold and resonance are at 0, 2 and 4 and the shield text is at 6, so inserting or
        // dropping a gap shifts the indices used below.
        QCOMPARE(p.skill.size(), 7u);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Stone Stele Press DMG:(101.0%)"));
        QCOMPARE(p.skill[0].row.ncColour, swatchColor(Swatch::Yellow, 600));
        QCOMPARE(p.skill[0].row.expColour, swatchColor(Swatch::Yellow, 700));
        QCOMPARE(p.skill[0].row.cColour, swatchColor(Swatch::Yellow, 800));
        QCOMPARE(p.skill[0].row.values, s.stonestelepressdmg);
        QCOMPARE(p.skill[1].kind, PanelEntry::Kind::Gap);
        QCOMPARE(p.skill[2].row.label, QStringLiteral("Stone Stele Hold DMG:(102.0%)"));
        QCOMPARE(p.skill[4].row.label, QStringLiteral("Resonance DMG:(50.0%)"));
        QCOMPARE(p.skill[4].row.values, s.resonancedmg);
        // The shield is a text entry with a bar of its own, because absorption is one number
        // without crit variants.
        QCOMPARE(p.skill[6].kind, PanelEntry::Kind::Text);
        QCOMPARE(p.skill[6].text, QStringLiteral("Jade Shield Absorption:(4500.0)"));
        QCOMPARE(p.skill[6].barColour, swatchColor(Swatch::Grey, 900));
        QCOMPARE_REL(p.skill[6].barLength, barLength);

        QCOMPARE(p.burst.size(), 2u);
        QCOMPARE(p.burst[0].kind, PanelEntry::Kind::Row);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Planet Befall DMG:(103.0%)"));
        QCOMPARE(p.burst[0].row.values, s.planetbefalldmg);
        // The burst panel ends with a gap, which is why its size is 2 for a single attack.
        QCOMPARE(p.burst[1].kind, PanelEntry::Kind::Gap);
    }

    void options_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("shield");
        QTest::addColumn<QStringList>("selected");
        const QString jade = QStringLiteral("Jade Shield:Enemy All res - 20%");
        const QString waves = QStringLiteral("Resonant Waves: When Jade Shield takes DMG + 5% Shield Strengh");
        const QString dominance = QStringLiteral("Dominance of Earth: Zhongli deals bonus DMG based on Max HP");
        // Jade Shield and Resonant Waves follow the same switch and go on or off together, while
        // Dominance of Earth stays selected either way.
        QTest::newRow("shield down") << "zhongli" << false << QStringList{dominance};
        QTest::newRow("shield up") << "zhongli" << true << QStringList{jade, waves, dominance};
        // The shield is left on here, so the empty list must come from the character and not from
        // the switch.
        QTest::newRow("another character") << "xiao" << true << QStringList{};
    }

    void options()
    {
        QFETCH(QString, character);
        QFETCH(bool, shield);
        QFETCH(QStringList, selected);
        MyHomePageState s = zhongli();
        s.currentcharacter = character;
        s.zhonglieOn = shield;
        s.resonantwavesstack = 3;
        const OptionControls o = characterUnit(u"zhongli")->optionControls();
        QVERIFY(o.constellation.empty());
        const Translate tr = [](const QString &k) { return k; };
        QStringList on, ids;
        int shown = 0;
        for (const ControlDescriptor &d : o.talents) {
            const ResolvedControl r = resolveControl(d, s, tr);
            // Two chips share the field zhonglieOn, so ids must stay distinct even where the field
            // is the same.
            QVERIFY2(!ids.contains(r.id), qPrintable(r.id));
            ids << r.id;
            shown += r.shown;
            // A hidden control may still count as selected, so both conditions are needed. The
            // slider's label is not expected in the list, so it must not report itself as
            // selected.
            if (r.shown && r.selected)
                on << r.label;
            if (r.kind == ControlKind::FilterChip)
                QCOMPARE(r.tooltip, r.label);
            QCOMPARE(r.selectedColor, swatchColor(Swatch::Amber));
            QCOMPARE(r.backgroundColor, swatchColor(Swatch::Amber, 200));
        }
        // Only the other character's row expects nothing selected, so an empty list also stands
        // for nothing shown; for Zhongli the four talents show whether the shield is up or not.
        QCOMPARE(shown, selected.isEmpty() ? 0 : 4);
        QCOMPARE(on, selected);

        // The checks from here on hold in each row, even where the control is hidden, because they
        // do not depend on the character or the shield.
        const ResolvedControl stack = resolveControl(o.talents[2], s, tr);
        QCOMPARE(stack.label, QStringLiteral("Resonant Waves Stack: 3"));
        QCOMPARE(o.talents[2].field, QStringLiteral("resonantwavesstack"));
        QCOMPARE(stack.range.from, 1.0);
        QCOMPARE(stack.range.to, 5.0);
        QCOMPARE(stack.range.divisions, 30);
        QCOMPARE(o.talents[0].field, QStringLiteral("zhonglieOn"));
        QCOMPARE(o.talents[1].field, QStringLiteral("zhonglieOn"));
        QCOMPARE(o.talents[1].family, HandlerFamily::FlagChip);
        QCOMPARE(o.talents[3].family, HandlerFamily::DisplayChip);
    }
};

LUMIVANE_TEST(ZhongliTest)
#include "zhongli_test.moc"
