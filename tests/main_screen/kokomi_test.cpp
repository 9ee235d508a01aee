/*
 * Checks Kokomi's damage, healing, panel rows and option chips against figures worked out by hand.
 * The damage, healing and row tests start from one state built by kokomi(), whose round stats and
 * distinct multipliers let each expected number be traced back to its source. Slots ending in
 * _data list state changes with their expected results, and the slot of the same name without that
 * ending runs once per row. A number changed in kokomi() moves many expectations further down, so
 * the two have to be changed together.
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

// Hydro factors (x DEF 0.5 x RES 0.9): normal and skill 1.8 -> 0.81, charged
// 2.0 -> 0.9, plunge 2.1 -> 0.945, burst 1.9 -> 0.855, the fish (no kind
// bonus) 1.7 -> 0.765. Multipliers of 2000 ATK: hits 1 to 3 101 to 103,
// charged 104, plunges 105 to 107, jellyfish 108; the fish's base is 6000.
MyHomePageState kokomi()
{
    MyHomePageState s = characterFixture(QStringLiteral("kokomi"));
    // The bonuses add up before the DEF and RES factors apply. A normal hit gets 1 + 0.5 hydro +
    // 0.1 normal = 1.6, and the 0.2 still needed for 1.8 is already in the fixture's state; 1.8 x
    // 0.5 x 0.9 = 0.81.
    s.bonusHydroDMGpercent = 50;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusPlungeATKDMGpercent = 40;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    // Values are handed out in list order from 101 up, so the position of an entry decides its
    // figure: the low plunge is sixth, gets 106 % and so has a base of 2000 x 1.06 = 2120.
    // Reordering the list breaks the expected values.
    distinctMultipliers(s, {&S::hit1dmgpercent, &S::hit2dmgpercent, &S::hit3dmgpercent, &S::chargedattackdmgpercent,
                            &S::plungedmgpercent, &S::lplungedmgpercent, &S::hplungedmgpercent,
                            &S::kuragedmgpercent});
    // 10 % of 20000 HP is 2000, and 2000 x 0.855 = 1710 is the burst's non-crit value in the rows
    // below.
    s.nereidsascensiondmgpercent = 10; // of 20000 HP
    // These three shares of HP count only while the burst state is on. They differ from each other
    // so that a share added to the wrong attack changes a total.
    s.nereidsascensionnatkbonusdmgpercent = 5;
    s.nereidsascensioncatkbonusdmgpercent = 7;
    s.nereidsascensionkuragebonusdmgpercent = 9;
    // Healing is a share of HP plus a flat part: 5 % of 20000 + 500 = 1500 for the jellyfish and 1
    // % of 20000 + 100 = 300 for the burst, before the healing bonuses.
    s.kurageregenerationpercent = 5;
    s.kurageregenerationplus = 500;
    s.nereidsascensionregenerationpercent = 1;
    s.nereidsascensionregenerationplus = 100;
    // 51.46 % + 7.5 % = 58.96 % of 2000 DEF is 1179.2. These values alone add nothing; the rows
    // that leave yunjinqOn out expect plain hits.
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

// With 20 % healing bonus the burst state adds (5 + 3) % of 20000 HP = 1600
// to a normal hit, (7 + 3) % = 2000 to the charged attack and 9 % = 1800 to
// the jellyfish.
const QVariantMap burstState{{"nereidsascensionOn", true}, {"bonushealing", 20.0}};

} // namespace

class KokomiTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        // Each row ties a state field to a talent entry and to a letter for the talent it belongs
        // to: n for the normal attack, s for the skill, b for the burst. The letter matters
        // because the three talents stand at different levels.
        talentMultiplierRows({
            {&S::hit3dmgpercent, u"3hitDMG", 'n'},
            {&S::chargedattackdmgpercent, u"ChargedAttackDMG", 'n'},
            {&S::hplungedmgpercent, u"HPlungeDMG", 'n'},
            {&S::kuragedmgpercent, u"Kurage DMG", 's'},
            {&S::kurageregenerationpercent, u"Kurage Regeneration", 's'},
            {&S::kurageregenerationplus, u"Kurage Regeneration Plus", 's'},
            {&S::nereidsascensiondmgpercent, u"Nereids Ascension DMG", 'b'},
            {&S::nereidsascensionnatkbonusdmgpercent, u"Nereids Ascension Normal Attack DMG Bonus", 'b'},
            {&S::nereidsascensioncatkbonusdmgpercent, u"Nereids Ascension Charged Attack DMG Bonus", 'b'},
            {&S::nereidsascensionkuragebonusdmgpercent, u"Nereids Ascension Kurage DMG Bonus", 'b'},
            {&S::nereidsascensionregenerationpercent, u"Nereids Ascension Regeneration", 'b'},
            {&S::nereidsascensionregenerationplus, u"Nereids Ascension Regeneration Plus", 'b'},
        });
    }

    // Levels differ per source, so a multiplier read at the wrong level shows.
    void multipliers() { checkTalentMultiplierRow(QStringLiteral("kokomi")); }

    void triples_data()
    {
        // A row gives the state overrides, the name of the damage field, then the non-crit value,
        // the expectation and the crit value. Unless a row changes the crit rate or adds Echoes,
        // these stand as 1 : 1.5 : 2.
        tripleColumns();

        // 2000 x 1.01 = 2020, and 2020 x 0.81 = 1636.2. Without the 50 % hydro bonus the factor
        // would be 1.3 x 0.45 = 0.585, so the row shows that plain hits take that bonus.
        QTest::newRow("hit 1 is hydro") << QVariantMap{} << "hit1dmg" << 2020 * 0.81 << 2020 * 1.215 << 2020 * 1.62;
        QTest::newRow("charged") << QVariantMap{} << "chargedatkdmg" << 2080 * 0.9 << 2080 * 1.35 << 2080 * 1.8;
        QTest::newRow("low plunge") << QVariantMap{} << "lplungedmg" << 2120 * 0.945 << 2120 * 1.4175 << 2120 * 1.89;
        QTest::newRow("jellyfish") << QVariantMap{} << "kuragedmg" << 2160 * 0.81 << 2160 * 1.215 << 2160 * 1.62;
        // Her burst reads allCR alone, not burstCR.
        QTest::newRow("burst scales with HP") << QVariantMap{} << "nereidsascensiondmg" << 1710.0 << 2565.0
                                              << 3420.0;
        // 6000 x 0.765 = 4590. If the 10 % skill bonus slipped in, the result would be 6000 x 0.81
        // = 4860.
        QTest::newRow("fish without kind bonus")
            << QVariantMap{} << "kokomiconstellation1dmg" << 4590.0 << 6885.0 << 9180.0;
        // Every addend switched on: Moonglow at R5 (600), the burst state
        // (1600), Echoes (705.6 in exp, 1400 in c) and Yun Jin (1179.2) on
        // the three hits; the burst state alone on the charged attack and the
        // jellyfish; nothing on the plunges, the fish or the burst.
        QVariantMap all = burstState;
        // The extra switches go into a copy, because burstState is used again on its own for hit 2
        // below.
        all.insert({{"weapon", "moonglow"}, {"weaponref", 5}, {"echo4pc", true}, {"yunjinqOn", true}});
        // For hit 1 the sums are 5399.2, 6104.8 and 6799.2. They differ because Echoes adds
        // nothing to the non-crit value, 50.4 % of its 1400 (705.6) to the expectation and the
        // full 1400 to the crit value.
        for (const auto &[hit, base] : {std::pair{1, 2020.0}, {2, 2040.0}, {3, 2060.0}})
            QTest::addRow("every addend on hit %d", hit)
                << all << QStringLiteral("hit%1dmg").arg(hit) << (base + 3379.2) * 0.81 << (base + 4084.8) * 1.215
                << (base + 4779.2) * 1.62;
        // 2080 + 2000 = 4080. Moonglow, Echoes and Yun Jin are on as well but must not reach the
        // charged attack.
        QTest::newRow("burst state alone on charged")
            << all << "chargedatkdmg" << 4080 * 0.9 << 4080 * 1.35 << 4080 * 1.8;
        // 2160 + 1800 = 3960. The 3 % that comes from the healing bonus is not for the jellyfish;
        // with it the sum would be 4560.
        QTest::newRow("burst state alone on jellyfish")
            << all << "kuragedmg" << 3960 * 0.81 << 3960 * 1.215 << 3960 * 1.62;
        const std::pair<const char *, double> plunges[] = {{"plungedmg", 2100}, {"lplungedmg", 2120}, {"hplungedmg", 2140}};
        for (const auto &[triple, base] : plunges)
            QTest::addRow("no addend on %s", triple)
                << all << QString::fromLatin1(triple) << base * 0.945 << base * 1.4175 << base * 1.89;
        QTest::newRow("no addend on fish") << all << "kokomiconstellation1dmg" << 4590.0 << 6885.0 << 9180.0;
        QTest::newRow("no addend on burst") << all << "nereidsascensiondmg" << 1710.0 << 2565.0 << 3420.0;
        // 2040 + 1600 = 3640.
        QTest::newRow("burst state alone on hit 2")
            << burstState << "hit2dmg" << 3640 * 0.81 << 3640 * 1.215 << 3640 * 1.62;
        // The healing bonus turns into damage only through the burst state, so without that state
        // hit 1 stays at 2020.
        QTest::newRow("healing bonus alone adds nothing")
            << QVariantMap{{"bonushealing", 20.0}} << "hit1dmg" << 2020 * 0.81 << 2020 * 1.215 << 2020 * 1.62;
        // 3 % of 20000 HP at refinement 5; 2 % at refinement 3.
        QTest::newRow("moonglow R5 alone on hit 3") << QVariantMap{{"weapon", "moonglow"}, {"weaponref", 5}}
                                                   << "hit3dmg" << 2660 * 0.81 << 2660 * 1.215 << 2660 * 1.62;
        QTest::newRow("moonglow R3 on hit 1") << QVariantMap{{"weapon", "moonglow"}, {"weaponref", 3}} << "hit1dmg"
                                              << 2420 * 0.81 << 2420 * 1.215 << 2420 * 1.62;
        QTest::newRow("echoes alone on hit 1") << QVariantMap{{"echo4pc", true}} << "hit1dmg" << 2020 * 0.81
                                               << 2725.6 * 1.215 << 3420 * 1.62;
        QTest::newRow("yun jin alone on hit 1") << QVariantMap{{"yunjinqOn", true}} << "hit1dmg" << 3199.2 * 0.81
                                                << 3199.2 * 1.215 << 3199.2 * 1.62;
        // A rate below 0 counts as 0. Taken as it stands, -20 % with these crit stats would pull
        // the expectation down to 0.8 of the non-crit value, 1308.96 instead of 1636.2.
        QTest::newRow("crit rate -20: expectation equals non-crit")
            << QVariantMap{{"allCR", -20.0}} << "hit1dmg" << 2020 * 0.81 << 2020 * 0.81 << 2020 * 1.62;
        QTest::newRow("crit rate -20 on jellyfish")
            << QVariantMap{{"allCR", -20.0}} << "kuragedmg" << 2160 * 0.81 << 2160 * 0.81 << 2160 * 1.62;
        QTest::newRow("crit rate 0: expectation equals non-crit")
            << QVariantMap{{"allCR", 0.0}} << "hit1dmg" << 2020 * 0.81 << 2020 * 0.81 << 2020 * 1.62;
        QTest::newRow("crit rate 0 on burst")
            << QVariantMap{{"allCR", 0.0}} << "nereidsascensiondmg" << 1710.0 << 1710.0 << 3420.0;
        QTest::newRow("negative crit rate: expectation equals non-crit")
            << QVariantMap{{"allCR", -95.0}} << "hit1dmg" << 2020 * 0.81 << 2020 * 0.81 << 2020 * 1.62;
        QTest::newRow("negative crit rate on burst")
            << QVariantMap{{"allCR", -95.0}} << "nereidsascensiondmg" << 1710.0 << 1710.0 << 3420.0;
        // A rate of 120 % counts as 100 %, so the expectation meets the crit value; without the
        // cap it would be 2.2 times the non-crit value.
        QTest::newRow("crit rate capped at 100")
            << QVariantMap{{"allCR", 120.0}} << "kuragedmg" << 2160 * 0.81 << 2160 * 1.62 << 2160 * 1.62;
    }

    void triples() { checkTriple(kokomi()); }

    void healing_data()
    {
        QTest::addColumn<bool>("c2");
        QTest::addColumn<double>("kurage");
        QTest::addColumn<double>("burst");
        // (1000 + 500) x 1.3 and (200 + 100) x 1.3.
        QTest::newRow("plain") << false << 1950.0 << 390.0;
        // (1900 + 500) x 1.3 and (320 + 100) x 1.3.
        QTest::newRow("constellation 2") << true << 3120.0 << 546.0;
    }

    void healing()
    {
        QFETCH(bool, c2);
        QFETCH(double, kurage);
        QFETCH(double, burst);
        MyHomePageState s = kokomi();
        // The two healing bonuses add up to one factor of 1.3. Multiplied with each other they
        // would give 1.2 x 1.1 = 1.32, and the jellyfish would heal 1980 instead of 1950.
        s.bonushealing = 20;
        s.incomingbonushealing = 10;
        // The constellation adds 900 and 120, which are 4.5 % and 0.6 % of 20000 HP. They join
        // before the factor of 1.3, so the bonuses raise them too.
        s.kokomic2On = c2;
        s.allCR = 100; // no crit factor reaches healing
        characterUnit(u"kokomi")->computeDamage(s);
        QCOMPARE_REL(s.kurageregeneration, kurage);
        QCOMPARE_REL(s.nereidsascensionregeneration, burst);
    }

    void rows_data()
    {
        QTest::addColumn<bool>("fish");
        QTest::addColumn<int>("children");
        QTest::newRow("no fish") << false << 6;
        QTest::newRow("fish") << true << 7;
    }

    void rows()
    {
        QFETCH(bool, fish);
        QFETCH(int, children);
        MyHomePageState s = kokomi();
        s.kokomic1On = fish;
        // Two decimals here make the rounding in the labels visible: 109.19 has to read 109.2% and
        // 10.42 has to read 10.4%.
        s.kuragedmgpercent = 109.19;
        s.nereidsascensiondmgpercent = 10.42;
        s.bonushealing = 20;
        s.incomingbonushealing = 10;
        s.damagebarscale = 20;
        const CharacterPanels p = computedPanels(s);
        const QString blue200 = swatchColor(Swatch::Blue, 200);

        // One parent row, the charged attack, carries the other attacks as children. Indices 0 to
        // 5 run from hit 1 to the high plunge in both data rows; the fish, when on, comes after
        // them, so index 6 may be read only then.
        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &charged = p.normal[0];
        QCOMPARE(charged.row.label, QStringLiteral("Charged Attack Damage:(104.0% )"));
        QCOMPARE(charged.row.labelColour, kBlack);
        QCOMPARE(charged.row.ncColour, blue200);
        QCOMPARE(charged.row.values, s.chargedatkdmg);
        QCOMPARE(int(charged.children.size()), children);
        QCOMPARE(charged.children[0].row.label, QString::fromUtf16(u"1-Hit Damage:(101.0% × 2)"));
        QCOMPARE(charged.children[0].row.cColour, swatchColor(Swatch::Blue, 600));
        QCOMPARE(charged.children[5].row.label, QStringLiteral("High Plunge Damage:(107.0%)"));
        if (fish) {
            QCOMPARE(charged.children[6].row.label, QStringLiteral("Swimming Fish Damage:(30%HP)"));
            QCOMPARE(charged.children[6].row.values, s.kokomiconstellation1dmg);
        }

        // Healing (1000 + 500) x 1.3 = 1950; bar 1950 / 50 x 20 / 10.
        QCOMPARE(p.skill.size(), 2u);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Bake Kurage Damage:(109.2%)"));
        QCOMPARE(p.skill[0].row.values, s.kuragedmg);
        QCOMPARE(p.skill[1].kind, PanelEntry::Kind::Text);
        QCOMPARE(p.skill[1].text, QStringLiteral("Bake Kurage Regeneration:(1950.0)"));
        QCOMPARE_REL(p.skill[1].barLength, 78.0);
        QCOMPARE(p.skill[1].barColour, accentColor(Swatch::Green, 400));

        // (200 + 100) x 1.3 = 390.
        QCOMPARE(p.burst.size(), 2u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Nereid's Ascension:(10.4%)"));
        QCOMPARE(p.burst[0].kind, PanelEntry::Kind::Row);
        QCOMPARE(p.burst[1].text, QStringLiteral("HP Regeneration Per Hit:(390.0)"));
        // 390 / 50 x 20 / 10 = 15.6, on the same scale as the skill's bar.
        QCOMPARE_REL(p.burst[1].barLength, 15.6);
    }

    void options()
    {
        const OptionControls o = characterUnit(u"kokomi")->optionControls();
        QCOMPARE(o.talents.size(), 2u);
        QCOMPARE(o.constellation.size(), 3u);
        // Returns the key unchanged, so the labels compare with their untranslated text.
        const Translate tr = [](const QString &key) { return key; };
        MyHomePageState s = kokomi();
        QCOMPARE(composeLabel(o.talents[0].label, s, tr), QStringLiteral("Nereid's Ascension"));
        QCOMPARE(composeLabel(o.constellation[2].label, s, tr),
                 QStringLiteral("Constellation6: After heal character with 80% or less HP by Nereid's Ascension "
                                "Normal and Charged Attack, Hydro DMG Bonus + 40%"));
        // Both chips stand for the same field, so their ids are what tells them apart.
        QVERIFY(o.talents[0].id != o.talents[1].id);

        s.nereidsascensionOn = true;
        for (const auto *list : {&o.talents, &o.constellation}) {
            for (const ControlDescriptor &c : *list) {
                QVERIFY(c.line == LineBreak::Own);
                QCOMPARE(c.selectedColor, swatchColor(Swatch::Blue, 300));
                QVERIFY(c.tooltip);
                QCOMPARE(composeLabel(*c.tooltip, s, tr), composeLabel(c.label, s, tr));
                QVERIFY(isShown(c, s));
                // Choosing another character must hide the control. The name is set back
                // afterwards, or the isShown check would fail for the next control in the loop.
                s.currentcharacter = QStringLiteral("ganyu");
                QVERIFY(!isShown(c, s));
                s.currentcharacter = QStringLiteral("kokomi");
            }
        }
        // The two talent chips show one state.
        for (const ControlDescriptor &c : o.talents) {
            QCOMPARE(c.field, QStringLiteral("nereidsascensionOn"));
            QVERIFY(isSelected(c, s));
        }
        QCOMPARE(o.constellation[1].field, QStringLiteral("kokomic2On"));
        QVERIFY(!isSelected(o.constellation[1], s));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class, which is
// why that include comes last.
LUMIVANE_TEST(KokomiTest)
#include "kokomi_test.moc"
