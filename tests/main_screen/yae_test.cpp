#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/characterunit.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// Electro factors (x DEF 0.5 x RES 0.9): normal 1.8 -> 0.81, charged 2.0,
// plunge 2.1, skill 1.8, burst 1.9 -> 0.855.
MyHomePageState yae()
{
    MyHomePageState s = characterFixture(QStringLiteral("yae"));
    s.bonusElectroDMGpercent = 50;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusPlungeATKDMGpercent = 40;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    for (double MyHomePageState::*m :
         {&MyHomePageState::hit1dmgpercent, &MyHomePageState::hit2dmgpercent, &MyHomePageState::hit3dmgpercent,
          &MyHomePageState::chargedattackdmgpercent, &MyHomePageState::plungedmgpercent,
          &MyHomePageState::lplungedmgpercent, &MyHomePageState::hplungedmgpercent,
          &MyHomePageState::sesshousakuradmgpercent, &MyHomePageState::tenkokenshindmgpercent,
          &MyHomePageState::tenkothunderboltdmgpercent})
        s.*m = 100;
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

const QVariantMap aggravate{{"aggravatebaseDMG", 1000.0}};
const QVariantMap moonglow{{"weapon", "moonglow"}, {"weaponref", 1}};

} // namespace

class YaeTest : public QObject {
    Q_OBJECT
private slots:
    // The sakura's level picks the skill's table row.
    void multipliers_data()
    {
        levelMultiplierColumns();
        QTest::addColumn<int>("sakura");
        QTest::newRow("hit 1 at 1") << 1 << "hit1dmgpercent" << 39.66 << 1;
        QTest::newRow("hit 1 at 10") << 10 << "hit1dmgpercent" << 71.39 << 1;
        QTest::newRow("charged at 10") << 10 << "chargedattackdmgpercent" << 257.21 << 1;
        QTest::newRow("sakura lv1, skill 1") << 1 << "sesshousakuradmgpercent" << 60.67 << 1;
        QTest::newRow("sakura lv3, skill 10") << 10 << "sesshousakuradmgpercent" << 170.64 << 3;
        QTest::newRow("sakura lv4, skill 10") << 10 << "sesshousakuradmgpercent" << 213.3 << 4;
        QTest::newRow("kenshin at 1") << 1 << "tenkokenshindmgpercent" << 260.0 << 1;
        QTest::newRow("thunderbolt at 10") << 10 << "tenkothunderboltdmgpercent" << 600.88 << 1;
    }

    void multipliers()
    {
        QFETCH(int, sakura);
        MyHomePageState s = yae();
        s.sesshousakuralv = sakura;
        checkLevelMultiplier(s);
    }

    void triples_data()
    {
        tripleColumns();

        QTest::newRow("hit 1") << QVariantMap{} << "yaehit1dmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("charged") << QVariantMap{} << "yaechargedatkdmg" << 1800.0 << 2700.0 << 3600.0;
        QTest::newRow("high plunge") << QVariantMap{} << "yaehplungedmg" << 1890.0 << 2835.0 << 3780.0;
        QTest::newRow("sakura") << QVariantMap{} << "sesshousakuradmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("burst takes allCR alone") << QVariantMap{} << "tenkokenshindmg" << 1710.0 << 2565.0 << 3420.0;
        QTest::newRow("thunderbolt") << QVariantMap{} << "tenkothunderboltdmg" << 1710.0 << 2565.0 << 3420.0;
        // Echoes: 35.28 % of ATK (705.6) in the expectation, 70 % (1400) on a crit.
        QTest::newRow("echoes on hit 3")
            << QVariantMap{{"echo4pc", true}} << "yaehit3dmg" << 1620.0 << 3287.304 << 5508.0;
        QTest::newRow("no echoes on charged")
            << QVariantMap{{"echo4pc", true}} << "yaechargedatkdmg" << 1800.0 << 2700.0 << 3600.0;
        // 1 % of 20000 HP.
        QTest::newRow("moonglow on hit 2") << moonglow << "yaehit2dmg" << 1782.0 << 2673.0 << 3564.0;
        QTest::newRow("no moonglow on sakura") << moonglow << "sesshousakuradmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("yun jin on hit 2")
            << QVariantMap{{"yunjinqOn", true}} << "yaehit2dmg" << 2575.152 << 3862.728 << 5150.304;
        QTest::newRow("no yun jin on plunge")
            << QVariantMap{{"yunjinqOn", true}} << "yaeplungedmg" << 1890.0 << 2835.0 << 3780.0;
        QTest::newRow("aggravate on hit 1") << aggravate << "yaehit1dmg" << 2430.0 << 3645.0 << 4860.0;
        QTest::newRow("aggravate on charged") << aggravate << "yaechargedatkdmg" << 2700.0 << 4050.0 << 5400.0;
        QTest::newRow("aggravate on low plunge") << aggravate << "yaelplungedmg" << 2835.0 << 4252.5 << 5670.0;
        QTest::newRow("aggravate on sakura") << aggravate << "sesshousakuradmg" << 2430.0 << 3645.0 << 4860.0;
        QTest::newRow("aggravate on burst") << aggravate << "tenkothunderboltdmg" << 2565.0 << 3847.5 << 5130.0;
        // DEF factor 190 / 266 instead of 0.5.
        QTest::newRow("c6 on sakura") << QVariantMap{{"yaec6On", true}} << "sesshousakuradmg" << 3240.0 * 190 / 266
                                      << 4860.0 * 190 / 266 << 6480.0 * 190 / 266;
        QTest::newRow("c6 not on burst")
            << QVariantMap{{"yaec6On", true}} << "tenkokenshindmg" << 1710.0 << 2565.0 << 3420.0;
        QTest::newRow("crit rate capped at 100")
            << QVariantMap{{"allCR", 150.0}} << "yaehit1dmg" << 1620.0 << 3240.0 << 3240.0;
        QTest::newRow("immune to electro")
            << QVariantMap{{"enemyElectrores", 0.0}, {"aggravatebaseDMG", 1000.0}} << "yaehit1dmg" << 0.0 << 0.0
            << 0.0;
    }

    void triples() { checkTriple(yae()); }

    void rows()
    {
        MyHomePageState s = yae();
        s.hit1dmgpercent = 39.66;
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &charged = p.normal[0];
        QCOMPARE(charged.kind, PanelEntry::Kind::Tile);
        QCOMPARE(charged.row.label, QStringLiteral("Charged Attack Damage:(100.0% )"));
        QCOMPARE(charged.row.labelColour, kBlack);
        QCOMPARE(charged.row.ncColour, swatchColor(Swatch::Purple, 500));
        QCOMPARE(charged.row.expColour, swatchColor(Swatch::Purple, 700));
        QCOMPARE(charged.row.cColour, swatchColor(Swatch::Purple, 900));
        QCOMPARE(charged.row.values, s.yaechargedatkdmg);
        QCOMPARE(charged.children.size(), 6u);
        QCOMPARE(charged.children[0].row.label, QString::fromUtf16(u"1-Hit Damage:(39.66% × 2)"));
        QCOMPARE(charged.children[0].row.values, s.yaehit1dmg);
        QCOMPARE(charged.children[2].row.label, QStringLiteral("3-Hit Damage:(100.0%)"));
        QCOMPARE(charged.children[5].row.label, QStringLiteral("High Plunge Damage:(100.0%)"));
        QCOMPARE(charged.children[5].row.values, s.yaehplungedmg);

        QCOMPARE(p.skill.size(), 1u);
        QCOMPARE(p.skill[0].kind, PanelEntry::Kind::Row);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Yakan Evocation: Sesshou Sakura DMG:(100.0%)"));
        QCOMPARE(p.skill[0].row.values, s.sesshousakuradmg);

        QCOMPARE(p.burst.size(), 4u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Great Secret Art:Tenko Kenshin DMG:(100.0%)"));
        QCOMPARE(p.burst[1].kind, PanelEntry::Kind::Gap);
        QCOMPARE(p.burst[2].row.label, QStringLiteral("Tenko Thunderbolt DMG:(100.0%)"));
        QCOMPARE(p.burst[2].row.values, s.tenkothunderboltdmg);
        QCOMPARE(p.burst[3].kind, PanelEntry::Kind::Gap);
    }

    void options_data()
    {
        QTest::addColumn<bool>("c2");
        QTest::addColumn<double>("em");
        QTest::addColumn<QString>("blessing");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("levels 1 to 3") << false << 200.0 << "Enlightened Blessing:Elemental Skill DMG +30.0%" << 1.0
                                       << 3.0;
        QTest::newRow("levels 2 to 4, no cap")
            << true << 1000.0 << "Enlightened Blessing:Elemental Skill DMG +150.0%" << 2.0 << 4.0;
    }

    void options()
    {
        QFETCH(bool, c2);
        QFETCH(double, em);
        QFETCH(QString, blessing);
        QFETCH(double, from);
        QFETCH(double, to);
        MyHomePageState s = yae();
        s.yaec2On = c2;
        s.allEM = em;
        s.sesshousakuralv = 3;
        const OptionControls o = characterUnit(u"yae")->optionControls();
        const Translate tr = [](const QString &k) { return k; };
        QCOMPARE(o.talents.size(), 2u);
        const ResolvedControl chip = resolveControl(o.talents[0], s, tr);
        QCOMPARE(chip.label, blessing);
        QCOMPARE(chip.tooltip, blessing);
        QVERIFY(chip.selected);
        QCOMPARE(chip.family, HandlerFamily::DisplayChip);
        QCOMPARE(chip.selectedColor, swatchColor(Swatch::Purple, 300));
        const ResolvedControl level = resolveControl(o.talents[1], s, tr);
        QCOMPARE(level.label, QStringLiteral("Sesshou Sakura LV: 3"));
        QCOMPARE(level.range.from, from);
        QCOMPARE(level.range.to, to);
        QCOMPARE(level.range.divisions, 2);
        QCOMPARE(level.selectedColor, swatchColor(Swatch::Purple));
        QCOMPARE(level.backgroundColor, swatchColor(Swatch::Purple, 300));

        QStringList fields;
        for (const ControlDescriptor &d : o.constellation) {
            fields << d.field;
            QCOMPARE(d.family, HandlerFamily::FlagChip);
            QVERIFY(d.line == LineBreak::Own);
            QCOMPARE(d.selectedColor, swatchColor(Swatch::Purple, 300));
        }
        QCOMPARE(fields, (QStringList{"yaec2On", "yaec4On", "yaec6On"}));

        s.currentcharacter = QStringLiteral("zhongli");
        for (const auto *list : {&o.talents, &o.constellation})
            for (const ControlDescriptor &d : *list)
                QVERIFY(!isShown(d, s));
    }
};

LUMIVANE_TEST(YaeTest)
#include "yae_test.moc"
