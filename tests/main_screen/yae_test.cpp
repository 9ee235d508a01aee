/*
 * Checks Yae's talent multipliers, damage, panels and option controls. The tests share the state
 * from yae(); data rows lay overrides on it by field name, and most damage rows are there to show
 * which addends reach which attack. Her normal attacks take Echoes, Moonglow and Yun Jin, while
 * aggravate reaches the skill and the burst as well. The sakura level matters twice: it picks the
 * multiplier row, and constellation 2 moves the range its slider offers.
 */
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/characterunit.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// Electro factors (x DEF 0.5 x RES 0.9): normal and skill 1.8 -> 0.81,
// charged 2.0 -> 0.9, plunge 2.1 -> 0.945, burst 1.9 -> 0.855. Multipliers of
// 2000 ATK: hits 1 to 3 101 to 103, charged 104, plunges 105 to 107, sakura
// 108, kenshin 109, thunderbolt 110.
MyHomePageState yae()
{
    using S = MyHomePageState;
    // The fixture brings 2000 ATK, 20000 HP, crit rate 50, crit damage 100 and a 20 % general
    // bonus into the figures. Normal attacks, for example, get 1 + 0.5 + 0.1 + 0.2 = 1.8.
    S s = characterFixture(QStringLiteral("yae"));
    s.bonusElectroDMGpercent = 50;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusPlungeATKDMGpercent = 40;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    // Numbers are handed out by position from 101 on, so the order here has to match the bases in
    // triples_data() and the percentages expected in rows().
    distinctMultipliers(s, {&S::hit1dmgpercent, &S::hit2dmgpercent, &S::hit3dmgpercent, &S::chargedattackdmgpercent,
                            &S::plungedmgpercent, &S::lplungedmgpercent, &S::hplungedmgpercent,
                            &S::sesshousakuradmgpercent, &S::tenkokenshindmgpercent, &S::tenkothunderboltdmgpercent});
    // Counts only in rows that switch on yunjinqOn: 2000 x (0.5146 + 0.075) = 1179.2.
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

const QVariantMap aggravate{{"aggravatebaseDMG", 1000.0}};
// Weapon and refinement go together: the refinement picks the share of max HP that is added, 1 %
// at 1.
const QVariantMap moonglow{{"weapon", "moonglow"}, {"weaponref", 1}};

} // namespace

class YaeTest : public QObject {
    Q_OBJECT
private slots:
    // The sakura's level picks the skill's table row.
    void multipliers_data()
    {
        levelMultiplierColumns();
        // Added after the shared columns, so the sakura level comes last in a row.
        QTest::addColumn<int>("sakura");
        QTest::newRow("hit 1 at 1") << 1 << "hit1dmgpercent" << 39.66 << 1;
        QTest::newRow("hit 1 at 10") << 10 << "hit1dmgpercent" << 71.39 << 1;
        QTest::newRow("charged at 10") << 10 << "chargedattackdmgpercent" << 257.21 << 1;
        QTest::newRow("sakura lv1, skill 1") << 1 << "sesshousakuradmgpercent" << 60.67 << 1;
        // Same talent level as the next row, only the sakura level differs, so a lookup that
        // ignores it fails one of the two.
        QTest::newRow("sakura lv3, skill 10") << 10 << "sesshousakuradmgpercent" << 170.64 << 3;
        QTest::newRow("sakura lv4, skill 10") << 10 << "sesshousakuradmgpercent" << 213.3 << 4;
        QTest::newRow("kenshin at 1") << 1 << "tenkokenshindmgpercent" << 260.0 << 1;
        QTest::newRow("thunderbolt at 10") << 10 << "tenkothunderboltdmgpercent" << 600.88 << 1;
    }

    void multipliers()
    {
        QFETCH(int, sakura);
        MyHomePageState s = yae();
        // Has to be set before the check, because the lookup for the sakura's percentage depends
        // on it.
        s.sesshousakuralv = sakura;
        checkLevelMultiplier(s);
    }

    void triples_data()
    {
        tripleColumns();

        QTest::newRow("hit 1") << QVariantMap{} << "yaehit1dmg" << 2020 * 0.81 << 2020 * 1.215 << 2020 * 1.62;
        QTest::newRow("charged") << QVariantMap{} << "yaechargedatkdmg" << 2080 * 0.9 << 2080 * 1.35 << 2080 * 1.8;
        QTest::newRow("high plunge") << QVariantMap{} << "yaehplungedmg" << 2140 * 0.945 << 2140 * 1.4175
                                     << 2140 * 1.89;
        QTest::newRow("sakura") << QVariantMap{} << "sesshousakuradmg" << 2160 * 0.81 << 2160 * 1.215 << 2160 * 1.62;
        // The expectation is 0.855 x 1.5 = 1.2825. Were the burst crit rate of 30 added to the 50,
        // it would be 0.855 x 1.8 = 1.539.
        QTest::newRow("burst takes allCR alone") << QVariantMap{} << "tenkokenshindmg" << 2180 * 0.855
                                                 << 2180 * 1.2825 << 2180 * 1.71;
        QTest::newRow("thunderbolt") << QVariantMap{} << "tenkothunderboltdmg" << 2200 * 0.855 << 2200 * 1.2825
                                     << 2200 * 1.71;
        // Every addend switched on: aggravate (1000) on every attack; Echoes
        // (705.6 in exp, 1400 in c), Moonglow (1 % of 20000 HP) and Yun Jin
        // (1179.2) on the three hits only.
        QVariantMap all = moonglow;
        // Merges into the copy, so all keeps the weapon and refinement from moonglow and the
        // constant stays as it is for the later row.
        all.insert({{"echo4pc", true}, {"aggravatebaseDMG", 1000.0}, {"yunjinqOn", true}});
        // The first pair fixes the type for the other two: an int for %d and a double base. The
        // three hits share 1000 + 200 + 1179.2 = 2379.2; Echoes brings the expectation to 3084.8
        // and the crit to 3779.2.
        for (const auto &[hit, base] : {std::pair{1, 2020.0}, {2, 2040.0}, {3, 2060.0}})
            QTest::addRow("every addend on hit %d", hit)
                << all << QStringLiteral("yaehit%1dmg").arg(hit) << (base + 2379.2) * 0.81 << (base + 3084.8) * 1.215
                << (base + 3779.2) * 1.62;
        // Overrides as before, but only the 1000 arrives: 2080 + 1000 = 3080. The rows down to the
        // thunderbolt follow the same pattern.
        QTest::newRow("aggravate alone on charged")
            << all << "yaechargedatkdmg" << 3080 * 0.9 << 3080 * 1.35 << 3080 * 1.8;
        // The bases already contain the 1000 from aggravate: 2100, 2120 and 2140 before it. The
        // names are plain char pointers because addRow() formats them with %s.
        const std::pair<const char *, double> plunges[] = {
            {"yaeplungedmg", 3100}, {"yaelplungedmg", 3120}, {"yaehplungedmg", 3140}};
        for (const auto &[triple, base] : plunges)
            QTest::addRow("aggravate alone on %s", triple)
                << all << QString::fromLatin1(triple) << base * 0.945 << base * 1.4175 << base * 1.89;
        QTest::newRow("aggravate alone on sakura")
            << all << "sesshousakuradmg" << 3160 * 0.81 << 3160 * 1.215 << 3160 * 1.62;
        QTest::newRow("aggravate alone on kenshin")
            << all << "tenkokenshindmg" << 3180 * 0.855 << 3180 * 1.2825 << 3180 * 1.71;
        QTest::newRow("aggravate alone on thunderbolt")
            << all << "tenkothunderboltdmg" << 3200 * 0.855 << 3200 * 1.2825 << 3200 * 1.71;
        // Without crit the hit stays at 2060; the expectation gains 705.6 and the crit 1400, so
        // the three values no longer share one base.
        QTest::newRow("echoes alone on hit 3")
            << QVariantMap{{"echo4pc", true}} << "yaehit3dmg" << 2060 * 0.81 << 2765.6 * 1.215 << 3460 * 1.62;
        // 1 % of 20000 HP is 200, which makes 2040 into 2240.
        QTest::newRow("moonglow alone on hit 2") << moonglow << "yaehit2dmg" << 2240 * 0.81 << 2240 * 1.215
                                                 << 2240 * 1.62;
        // 2.5 % at refinement 4.
        QTest::newRow("moonglow R4 on hit 1") << QVariantMap{{"weapon", "moonglow"}, {"weaponref", 4}} << "yaehit1dmg"
                                              << 2520 * 0.81 << 2520 * 1.215 << 2520 * 1.62;
        QTest::newRow("yun jin alone on hit 2") << QVariantMap{{"yunjinqOn", true}} << "yaehit2dmg" << 3219.2 * 0.81
                                                << 3219.2 * 1.215 << 3219.2 * 1.62;
        // Aggravate joins the base before bonus, DEF, RES and crit, so its 1000 is worth 810
        // without crit.
        QTest::newRow("aggravate alone on hit 1")
            << aggravate << "yaehit1dmg" << 3020 * 0.81 << 3020 * 1.215 << 3020 * 1.62;
        // DEF factor 180 / (0.9 x 200 x 0.4 + 180) instead of 0.5.
        QTest::newRow("c6 on sakura") << QVariantMap{{"yaec6On", true}} << "sesshousakuradmg"
                                      << 2160 * 1.62 * 180 / 252 << 2160 * 2.43 * 180 / 252
                                      << 2160 * 3.24 * 180 / 252;
        // The burst keeps the DEF factor 0.5. For the sakura in the row above, 180 / 252 lifts the
        // damage without crit from 1749.6 to about 2499.4.
        QTest::newRow("c6 not on burst") << QVariantMap{{"yaec6On", true}} << "tenkokenshindmg" << 2180 * 0.855
                                         << 2180 * 1.2825 << 2180 * 1.71;
        // Uncapped, 150 would give 0.81 x 2.5 = 2.025 for the expectation.
        QTest::newRow("crit rate capped at 100")
            << QVariantMap{{"allCR", 150.0}} << "yaehit1dmg" << 2020 * 0.81 << 2020 * 1.62 << 2020 * 1.62;
        // Aggravate is on to show that its damage is multiplied by the zero as well and not added
        // afterwards.
        QTest::newRow("immune to electro")
            << QVariantMap{{"enemyElectrores", 0.0}, {"aggravatebaseDMG", 1000.0}} << "yaehit1dmg" << 0.0 << 0.0
            << 0.0;
    }

    void triples() { checkTriple(yae()); }

    void rows()
    {
        MyHomePageState s = yae();
        // A value with two decimals, since the 1-hit label shows both while the other labels round
        // to one.
        s.hit1dmgpercent = 39.66;
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &charged = p.normal[0];
        QCOMPARE(charged.kind, PanelEntry::Kind::Tile);
        // The space before the bracket belongs to the text; the other labels here have none.
        QCOMPARE(charged.row.label, QStringLiteral("Charged Attack Damage:(104.0% )"));
        QCOMPARE(charged.row.labelColour, kBlack);
        QCOMPARE(charged.row.ncColour, swatchColor(Swatch::Purple, 500));
        QCOMPARE(charged.row.expColour, swatchColor(Swatch::Purple, 700));
        QCOMPARE(charged.row.cColour, swatchColor(Swatch::Purple, 900));
        QCOMPARE(charged.row.values, s.yaechargedatkdmg);
        // The children start with the three hits and end with the high plunge at index 5. The
        // charged attack is missing among them because it is the tile's own row.
        QCOMPARE(charged.children.size(), 6u);
        QCOMPARE(charged.children[0].row.label, QString::fromUtf16(u"1-Hit Damage:(39.66% × 2)"));
        QCOMPARE(charged.children[0].row.values, s.yaehit1dmg);
        QCOMPARE(charged.children[2].row.label, QStringLiteral("3-Hit Damage:(103.0%)"));
        QCOMPARE(charged.children[5].row.label, QStringLiteral("High Plunge Damage:(107.0%)"));
        QCOMPARE(charged.children[5].row.values, s.yaehplungedmg);

        QCOMPARE(p.skill.size(), 1u);
        QCOMPARE(p.skill[0].kind, PanelEntry::Kind::Row);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Yakan Evocation: Sesshou Sakura DMG:(108.0%)"));
        QCOMPARE(p.skill[0].row.values, s.sesshousakuradmg);

        // Two damage rows, each followed by a gap, so the thunderbolt sits at index 2, not 1.
        QCOMPARE(p.burst.size(), 4u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Great Secret Art:Tenko Kenshin DMG:(109.0%)"));
        QCOMPARE(p.burst[1].kind, PanelEntry::Kind::Gap);
        QCOMPARE(p.burst[2].row.label, QStringLiteral("Tenko Thunderbolt DMG:(110.0%)"));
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
        // The blessing is 0.15 % per point of elemental mastery: 200 gives 30.0 %.
        QTest::newRow("levels 1 to 3") << false << 200.0 << "Enlightened Blessing:Elemental Skill DMG +30.0%" << 1.0
                                       << 3.0;
        // 1000 x 0.15 = 150 % must appear in full. The limits are written 2.0 and 4.0 because the
        // columns hold doubles and a value of another type would not match.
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
        // Level 3 lies in both ranges, so the same label is expected with and without
        // constellation 2.
        s.sesshousakuralv = 3;
        const OptionControls o = characterUnit(u"yae")->optionControls();
        const Translate tr = [](const QString &k) { return k; };
        QCOMPARE(o.talents.size(), 2u);
        const ResolvedControl chip = resolveControl(o.talents[0], s, tr);
        QCOMPARE(chip.label, blessing);
        QCOMPARE(chip.tooltip, blessing);
        // The chip only displays the bonus: it is selected although the test switches nothing on
        // for it.
        QVERIFY(chip.selected);
        QCOMPARE(chip.family, HandlerFamily::DisplayChip);
        QCOMPARE(chip.selectedColor, swatchColor(Swatch::Purple, 300));
        const ResolvedControl level = resolveControl(o.talents[1], s, tr);
        QCOMPARE(level.label, QStringLiteral("Sesshou Sakura LV: 3"));
        QCOMPARE(level.range.from, from);
        QCOMPARE(level.range.to, to);
        // Both ranges span 2, so two divisions give whole levels: 1, 2, 3 or 2, 3, 4.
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
        // The order counts, since lists are compared item by item. The parentheses protect the
        // commas from the macro.
        QCOMPARE(fields, (QStringList{"yaec2On", "yaec4On", "yaec6On"}));

        // Done last because the checks above need Yae to be current. The same descriptors are then
        // tested against the changed state, and neither list may show a control.
        s.currentcharacter = QStringLiteral("zhongli");
        // Pointers let the loop walk both lists without copying them.
        for (const auto *list : {&o.talents, &o.constellation})
            for (const ControlDescriptor &d : *list)
                QVERIFY(!isShown(d, s));
    }
};

LUMIVANE_TEST(YaeTest)
#include "yae_test.moc"
