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
// bonus) 1.7 -> 0.765. Every base is 2000 but the fish's 6000.
MyHomePageState kokomi()
{
    MyHomePageState s = characterFixture(QStringLiteral("kokomi"));
    s.bonusHydroDMGpercent = 50;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusPlungeATKDMGpercent = 40;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    for (double S::*m : {&S::hit1dmgpercent, &S::hit2dmgpercent, &S::hit3dmgpercent, &S::chargedattackdmgpercent,
                         &S::plungedmgpercent, &S::lplungedmgpercent, &S::hplungedmgpercent, &S::kuragedmgpercent})
        s.*m = 100;
    s.nereidsascensiondmgpercent = 10; // of 20000 HP
    s.nereidsascensionnatkbonusdmgpercent = 5;
    s.nereidsascensioncatkbonusdmgpercent = 7;
    s.nereidsascensionkuragebonusdmgpercent = 8;
    s.kurageregenerationpercent = 5;
    s.kurageregenerationplus = 500;
    s.nereidsascensionregenerationpercent = 1;
    s.nereidsascensionregenerationplus = 100;
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

// With 20 % healing bonus the burst state adds (5 + 3) % of HP to a normal
// hit, (7 + 3) % to the charged attack and 8 % to the jellyfish.
const QVariantMap burstState{{"nereidsascensionOn", true}, {"bonushealing", 20.0}};

} // namespace

class KokomiTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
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
        tripleColumns();

        QTest::newRow("hit 1 is hydro") << QVariantMap{} << "hit1dmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("charged") << QVariantMap{} << "chargedatkdmg" << 1800.0 << 2700.0 << 3600.0;
        QTest::newRow("low plunge") << QVariantMap{} << "lplungedmg" << 1890.0 << 2835.0 << 3780.0;
        QTest::newRow("jellyfish") << QVariantMap{} << "kuragedmg" << 1620.0 << 2430.0 << 3240.0;
        // Her burst reads allCR alone, not burstCR.
        QTest::newRow("burst scales with HP") << QVariantMap{} << "nereidsascensiondmg" << 1710.0 << 2565.0
                                              << 3420.0;
        QTest::newRow("fish without kind bonus")
            << QVariantMap{} << "kokomiconstellation1dmg" << 4590.0 << 6885.0 << 9180.0;
        QTest::newRow("burst state on hit 2") << burstState << "hit2dmg" << 2916.0 << 4374.0 << 5832.0;
        QTest::newRow("burst state on charged") << burstState << "chargedatkdmg" << 3600.0 << 5400.0 << 7200.0;
        QTest::newRow("burst state on jellyfish") << burstState << "kuragedmg" << 2916.0 << 4374.0 << 5832.0;
        QTest::newRow("no burst state on plunge") << burstState << "plungedmg" << 1890.0 << 2835.0 << 3780.0;
        QTest::newRow("no burst state on fish")
            << burstState << "kokomiconstellation1dmg" << 4590.0 << 6885.0 << 9180.0;
        QTest::newRow("healing bonus alone adds nothing")
            << QVariantMap{{"bonushealing", 20.0}} << "hit1dmg" << 1620.0 << 2430.0 << 3240.0;
        // 3 % of 20000 HP at refinement 5.
        QTest::newRow("moonglow on hit 3") << QVariantMap{{"weapon", "moonglow"}, {"weaponref", 5}} << "hit3dmg"
                                           << 2106.0 << 3159.0 << 4212.0;
        QTest::newRow("no moonglow on charged")
            << QVariantMap{{"weapon", "moonglow"}, {"weaponref", 5}} << "chargedatkdmg" << 1800.0 << 2700.0
            << 3600.0;
        QTest::newRow("echoes on hit 1") << QVariantMap{{"echo4pc", true}} << "hit1dmg" << 1620.0 << 3287.304
                                         << 5508.0;
        QTest::newRow("no echoes on charged")
            << QVariantMap{{"echo4pc", true}} << "chargedatkdmg" << 1800.0 << 2700.0 << 3600.0;
        QTest::newRow("yun jin on hit 1") << QVariantMap{{"yunjinqOn", true}} << "hit1dmg" << 2575.152 << 3862.728
                                          << 5150.304;
        QTest::newRow("crit rate -20: expectation equals non-crit")
            << QVariantMap{{"allCR", -20.0}} << "hit1dmg" << 1620.0 << 1620.0 << 3240.0;
        QTest::newRow("crit rate -20 on jellyfish")
            << QVariantMap{{"allCR", -20.0}} << "kuragedmg" << 1620.0 << 1620.0 << 3240.0;
        QTest::newRow("crit rate 0: expectation equals non-crit")
            << QVariantMap{{"allCR", 0.0}} << "hit1dmg" << 1620.0 << 1620.0 << 3240.0;
        QTest::newRow("crit rate 0 on burst")
            << QVariantMap{{"allCR", 0.0}} << "nereidsascensiondmg" << 1710.0 << 1710.0 << 3420.0;
        QTest::newRow("negative crit rate: expectation equals non-crit")
            << QVariantMap{{"allCR", -95.0}} << "hit1dmg" << 1620.0 << 1620.0 << 3240.0;
        QTest::newRow("negative crit rate on burst")
            << QVariantMap{{"allCR", -95.0}} << "nereidsascensiondmg" << 1710.0 << 1710.0 << 3420.0;
        QTest::newRow("crit rate capped at 100")
            << QVariantMap{{"allCR", 120.0}} << "kuragedmg" << 1620.0 << 3240.0 << 3240.0;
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
        s.bonushealing = 20;
        s.incomingbonushealing = 10;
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
        s.kuragedmgpercent = 109.19;
        s.nereidsascensiondmgpercent = 10.42;
        s.bonushealing = 20;
        s.incomingbonushealing = 10;
        s.damagebarscale = 20;
        const CharacterPanels p = computedPanels(s);
        const QString blue200 = swatchColor(Swatch::Blue, 200);

        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &charged = p.normal[0];
        QCOMPARE(charged.row.label, QStringLiteral("Charged Attack Damage:(100.0% )"));
        QCOMPARE(charged.row.labelColour, kBlack);
        QCOMPARE(charged.row.ncColour, blue200);
        QCOMPARE(charged.row.values, s.chargedatkdmg);
        QCOMPARE(int(charged.children.size()), children);
        QCOMPARE(charged.children[0].row.label, QString::fromUtf16(u"1-Hit Damage:(100.0% × 2)"));
        QCOMPARE(charged.children[0].row.cColour, swatchColor(Swatch::Blue, 600));
        QCOMPARE(charged.children[5].row.label, QStringLiteral("High Plunge Damage:(100.0%)"));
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
        QCOMPARE_REL(p.burst[1].barLength, 15.6);
    }

    void options()
    {
        const OptionControls o = characterUnit(u"kokomi")->optionControls();
        QCOMPARE(o.talents.size(), 2u);
        QCOMPARE(o.constellation.size(), 3u);
        const Translate tr = [](const QString &key) { return key; };
        MyHomePageState s = kokomi();
        QCOMPARE(composeLabel(o.talents[0].label, s, tr), QStringLiteral("Nereid's Ascension"));
        QCOMPARE(composeLabel(o.constellation[2].label, s, tr),
                 QStringLiteral("Constellation6: After heal character with 80% or less HP by Nereid's Ascension "
                                "Normal and Charged Attack, Hydro DMG Bonus + 40%"));
        QVERIFY(o.talents[0].id != o.talents[1].id);

        s.nereidsascensionOn = true;
        for (const auto *list : {&o.talents, &o.constellation}) {
            for (const ControlDescriptor &c : *list) {
                QVERIFY(c.line == LineBreak::Own);
                QCOMPARE(c.selectedColor, swatchColor(Swatch::Blue, 300));
                QVERIFY(c.tooltip);
                QCOMPARE(composeLabel(*c.tooltip, s, tr), composeLabel(c.label, s, tr));
                QVERIFY(isShown(c, s));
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

LUMIVANE_TEST(KokomiTest)
#include "kokomi_test.moc"
