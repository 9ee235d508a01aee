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
// 2.0 -> 0.9, burst 1.9 -> 0.855; every multiplier 100 % of 2000 ATK.
MyHomePageState tartaglia()
{
    MyHomePageState s = characterFixture(QStringLiteral("tartaglia"));
    s.bonusHydroDMGpercent = 50;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    for (double S::*m : {&S::tartagliacaimdmgpercent, &S::riptideflashdmgpercent, &S::riptideburstdmgpercent,
                         &S::ragingtidestancechangedmgpercent, &S::ragingtidehit1dmgpercent,
                         &S::ragingtidehit2dmgpercent, &S::ragingtidehit3dmgpercent, &S::ragingtidehit4dmgpercent,
                         &S::ragingtidehit5dmgpercent, &S::ragingtidehit6dmgpercent,
                         &S::ragingtidechargedatkdmgpercent, &S::riptideslashdmgpercent,
                         &S::havocobliterationmeleedmgpercent, &S::havocobliterationrangeddmgpercent,
                         &S::riptideblastdmgpercent})
        s.*m = 100;
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

} // namespace

class TartagliaTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        talentMultiplierRows({
            {&S::hit6dmgpercent, u"6hitDMG", 'n'},
            {&S::aimdmgpercent, u"AimShootDMG", 'n'},
            {&S::tartagliacaimdmgpercent, u"ChargedAimShootDMG", 'n'},
            {&S::riptideflashdmgpercent, u"Riptide Flash DMG", 'n'},
            {&S::riptideburstdmgpercent, u"Riptide Burst DMG", 'n'},
            {&S::ragingtidestancechangedmgpercent, u"Raging Tide Stance Change DMG", 's'},
            {&S::ragingtidehit1dmgpercent, u"Raging Tide 1hitDMG", 's'},
            {&S::ragingtidehit6dmgpercent, u"Raging Tide 6hitDMG", 's'},
            {&S::ragingtidechargedatkdmgpercent, u"Raging Tide ChargedAttackDMG", 's'},
            {&S::riptideslashdmgpercent, u"Riptide Slash DMG", 's'},
            {&S::havocobliterationmeleedmgpercent, u"Havoc:Obliteration Melee DMG", 'b'},
            {&S::havocobliterationrangeddmgpercent, u"Havoc:Obliteration Ranged DMG", 'b'},
            {&S::riptideblastdmgpercent, u"Riptide Blast DMG", 'b'},
        });
    }

    // Levels differ per source, so a multiplier read at the wrong level shows.
    void multipliers() { checkTalentMultiplierRow(QStringLiteral("tartaglia")); }

    void triples_data()
    {
        tripleColumns();

        const QVariantMap echoes{{"echo4pc", true}};
        const QVariantMap yunjin{{"yunjinqOn", true}};
        const QVariantMap hunter{{"hunterpassiveOn", true}};
        QTest::newRow("riptide flash") << QVariantMap{} << "riptideflashdmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("charged aim") << QVariantMap{} << "tartagliacaimdmg" << 1800.0 << 2700.0 << 3600.0;
        QTest::newRow("stance change") << QVariantMap{} << "ragingtidestancechangedmg" << 1620.0 << 2430.0
                                       << 3240.0;
        QTest::newRow("melee charged") << QVariantMap{} << "ragingtidechargedatkdmg" << 1800.0 << 2700.0 << 3600.0;
        // The burst reads allCR alone, not burstCR.
        QTest::newRow("burst melee") << QVariantMap{} << "havocobliterationmeleedmg" << 1710.0 << 2565.0 << 3420.0;
        QTest::newRow("riptide blast") << QVariantMap{} << "riptideblastdmg" << 1710.0 << 2565.0 << 3420.0;
        // Echoes: 705.6 in the expectation, 1400 on a crit.
        QTest::newRow("echoes on riptide flash") << echoes << "riptideflashdmg" << 1620.0 << 3287.304 << 5508.0;
        QTest::newRow("echoes on riptide burst") << echoes << "riptideburstdmg" << 1620.0 << 3287.304 << 5508.0;
        QTest::newRow("echoes on melee hit 6") << echoes << "ragingtidehit6dmg" << 1620.0 << 3287.304 << 5508.0;
        QTest::newRow("no echoes on slash") << echoes << "riptideslashdmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("no echoes on stance change")
            << echoes << "ragingtidestancechangedmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("no echoes on burst") << echoes << "havocobliterationrangeddmg" << 1710.0 << 2565.0 << 3420.0;
        QTest::newRow("yun jin on melee hit 1") << yunjin << "ragingtidehit1dmg" << 2575.152 << 3862.728 << 5150.304;
        QTest::newRow("no yun jin on charged aim") << yunjin << "tartagliacaimdmg" << 1800.0 << 2700.0 << 3600.0;
        // 200 EM x 160 / 100 = 320.
        QTest::newRow("hunter on charged aim") << hunter << "tartagliacaimdmg" << 2088.0 << 3132.0 << 4176.0;
        QTest::newRow("hunter on melee charged")
            << hunter << "ragingtidechargedatkdmg" << 2088.0 << 3132.0 << 4176.0;
        QTest::newRow("no hunter on riptide flash") << hunter << "riptideflashdmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("crit rate capped at 100")
            << QVariantMap{{"allCR", 120.0}} << "riptideburstdmg" << 1620.0 << 3240.0 << 3240.0;
        QTest::newRow("immune to hydro") << QVariantMap{{"enemyHydrores", 0.0}} << "riptideblastdmg" << 0.0 << 0.0
                                         << 0.0;
    }

    void triples() { checkTriple(tartaglia()); }

    void meleeLoopCountsEachHitOnce()
    {
        MyHomePageState s = tartaglia();
        s.echo4pc = true;
        const double percents[] = {10, 20, 30, 40, 50, 60};
        double S::*fields[] = {&S::ragingtidehit1dmgpercent, &S::ragingtidehit2dmgpercent,
                               &S::ragingtidehit3dmgpercent, &S::ragingtidehit4dmgpercent,
                               &S::ragingtidehit5dmgpercent, &S::ragingtidehit6dmgpercent};
        for (int i = 0; i < 6; ++i)
            s.*fields[i] = percents[i];
        characterUnit(u"tartaglia")->computeDamage(s);
        // 210 % of ATK: 4200 x 0.81; six Echoes addends on top in exp and c.
        QCOMPARE_TRIPLE(s.ragingtidenatkalldmg, 3402.0, 3402.0 * 1.5 + 6 * 705.6 * 0.81 * 1.5,
                        6804.0 + 6 * 1400 * 0.81 * 2);
    }

    void rows()
    {
        MyHomePageState s = tartaglia();
        s.vaporizeDMGpercent = 110.04; // x 2.0 = 220.08
        s.ragingtidechargedatkdmgpercent = 192.12;
        s.hit1dmgpercent = 41.28;
        s.natkalldmg = {1, 2, 3};
        const CharacterPanels p = computedPanels(s);
        const QString blue200 = swatchColor(Swatch::Blue, 200);

        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &normal = p.normal[0];
        QCOMPARE(normal.kind, PanelEntry::Kind::Tile);
        QCOMPARE(normal.row.label, QStringLiteral("Normal Attack Damage/per loop:(100%)"));
        QCOMPARE(normal.row.ncColour, swatchColor(Swatch::Grey, 500));
        QCOMPARE(normal.row.values, (DamageTriple{1, 2, 3}));
        QCOMPARE(normal.children.size(), 13u);
        QCOMPARE(normal.children[0].row.label, QStringLiteral("1-Hit Damage:(41.28%)"));
        QCOMPARE(normal.children[6].row.label, QStringLiteral("Aim Shoot Damage:(0.0%)"));
        QCOMPARE(normal.children[10].row.label, QStringLiteral("Charged Aim Shoot Damage:(100.0%)"));
        QCOMPARE(normal.children[10].row.ncColour, blue200);
        QCOMPARE(normal.children[11].row.label, QString::fromUtf16(u"Riptide Flash Damage:(100.0% × 3)"));
        QCOMPARE(normal.children[11].row.values, s.riptideflashdmg);
        QCOMPARE(normal.children[12].row.label, QStringLiteral("Riptide Burst Damage:(100.0%)"));
        QCOMPARE(normal.children[12].row.cColour, swatchColor(Swatch::Blue, 600));

        QCOMPARE(p.skill.size(), 1u);
        const PanelEntry &skill = p.skill[0];
        QCOMPARE(skill.row.label, QStringLiteral("Raging Tide Normal Attack Damage/per loop:(100%)"));
        QCOMPARE(skill.row.ncColour, blue200);
        QCOMPARE(skill.row.values, s.ragingtidenatkalldmg);
        QCOMPARE(skill.children.size(), 9u);
        QCOMPARE(skill.children[0].row.label, QStringLiteral("Raging Tide Stance Change Damage:(100.0%)"));
        QCOMPARE(skill.children[6].row.label, QStringLiteral("6-Hit Damage:(100.0%)"));
        QCOMPARE(skill.children[6].row.values, s.ragingtidehit6dmg);
        QCOMPARE(skill.children[7].row.label, QStringLiteral("Charged Attack Damage:(192.1%)"));
        QCOMPARE(skill.children[8].row.label, QStringLiteral("Riptide Slash Damage:(100.0%)"));
        for (const PanelEntry &child : skill.children)
            QVERIFY(!child.row.label.startsWith(QStringLiteral("Vaporize")));

        QCOMPARE(p.burst.size(), 3u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Havoc:Obliteration Melee Damage:(100.0%)"));
        QCOMPARE(p.burst[1].row.label, QStringLiteral("Havoc:Obliteration Ranged Damage:(100.0%)"));
        QCOMPARE(p.burst[2].row.label, QStringLiteral("Riptide Blast Damage:(100.0%)"));
        for (const PanelEntry &b : p.burst) {
            QCOMPARE(b.children.size(), 1u);
            const DamageRow &v = b.children[0].row;
            QCOMPARE(v.label, QStringLiteral("Vaporize:(220.1%)"));
            QCOMPARE(v.labelColour, swatchColor(Swatch::Blue));
            QCOMPARE(v.expColour, swatchColor(Swatch::Blue, 400));
            QCOMPARE_TRIPLE(v.values, 1710 * 2.2008, 2565 * 2.2008, 3420 * 2.2008);
        }
    }

    void noOptions()
    {
        const OptionControls o = characterUnit(u"tartaglia")->optionControls();
        QVERIFY(o.talents.empty());
        QVERIFY(o.constellation.empty());
    }
};

LUMIVANE_TEST(TartagliaTest)
#include "tartaglia_test.moc"
