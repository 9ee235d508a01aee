/*
 * Pins the damage numbers, panel rows and option list that the "tartaglia" character unit
 * produces. One builder makes a state with round stats and a different multiplier for each listed
 * attack, so expected values can be worked out by hand and a mixed-up field shows as a wrong base.
 * The data slots feed settings and expected triples to shared checkers, while the loop and row
 * tests alter the state themselves. Those two must set their inputs before the compute call,
 * because their checks read what it leaves behind.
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
// 2.0 -> 0.9, burst 1.9 -> 0.855. Multipliers of 2000 ATK, in list order 101
// (charged aim) to 115 (riptide blast). EM 137: Hunter's Path at R1 adds 219.2.
MyHomePageState tartaglia()
{
    MyHomePageState s = characterFixture(QStringLiteral("tartaglia"));
    s.allEM = 137;
    // The bonuses below give 60 points to normal and skill hits, 80 to charged and 70 to burst.
    // The factors above need 20 more in each case, which come from the base fixture: 1 + 0.5 + 0.1
    // + 0.2 = 1.8.
    s.bonusHydroDMGpercent = 50;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    // The position in this list sets the percentage: the first field gets 101, the second 102, and
    // so on. Inserting or moving a field shifts the ones after it, and with them the bases in
    // triples_data() and the labels in rows().
    distinctMultipliers(s, {&S::tartagliacaimdmgpercent, &S::riptideflashdmgpercent, &S::riptideburstdmgpercent,
                            &S::ragingtidestancechangedmgpercent, &S::ragingtidehit1dmgpercent,
                            &S::ragingtidehit2dmgpercent, &S::ragingtidehit3dmgpercent, &S::ragingtidehit4dmgpercent,
                            &S::ragingtidehit5dmgpercent, &S::ragingtidehit6dmgpercent,
                            &S::ragingtidechargedatkdmgpercent, &S::riptideslashdmgpercent,
                            &S::havocobliterationmeleedmgpercent, &S::havocobliterationrangeddmgpercent,
                            &S::riptideblastdmgpercent});
    // 2000 DEF x 51.46 % is 1029.2, and 2000 x 7.5 % is 150. These inputs have no effect until
    // yunjinqOn is set, as the "riptide flash alone" row shows.
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named with the suffix _data supplies the
// rows for the slot without it.
class TartagliaTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        // A row pairs a state field with its talent table key and a letter for the level it is
        // read at. The Raging Tide attacks and Riptide Slash use 's', although their damage comes
        // from hits rather than a cast, and Riptide Blast uses 'b' unlike the other Riptide rows.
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
        // The columns are settings, the name of the triple, then the non-crit, expected and crit
        // damage. The numbers imply 50 % crit rate and 100 % crit damage, so the expectation is
        // 1.5 times the non-crit value and the crit is twice it.
        tripleColumns();

        const QVariantMap hunter{{"hunterpassiveOn", true}};
        const QVariantMap addends{{"echo4pc", true}, {"yunjinqOn", true}};
        // 101 % of 2000 ATK is 2020; times 0.9 this gives 1818 without a crit, 2727 expected and
        // 3636 with a crit.
        QTest::newRow("charged aim") << QVariantMap{} << "tartagliacaimdmg" << 2020 * 0.9 << 2020 * 1.35 << 2020 * 1.8;
        QTest::newRow("melee charged") << QVariantMap{} << "ragingtidechargedatkdmg" << 2220 * 0.9 << 2220 * 1.35
                                       << 2220 * 1.8;
        // Yun Jin adds 1179.2 to all three; Echoes 705.6 to the expectation
        // and 1400 to the crit: on both ranged hits and every melee hit.
        const std::pair<const char *, double> normalHits[] = {
            {"riptideflashdmg", 2040},   {"riptideburstdmg", 2060},   {"ragingtidehit1dmg", 2100},
            {"ragingtidehit2dmg", 2120}, {"ragingtidehit3dmg", 2140}, {"ragingtidehit4dmg", 2160},
            {"ragingtidehit5dmg", 2180}, {"ragingtidehit6dmg", 2200},
        };
        // Addends join the base before the bonus, DEF, RES and crit factors. For
        // ragingtidehit1dmg: (2100 + 1179.2) x 0.81 = 2656.152, then 3984.8 x 1.215 = 4841.532 and
        // 4679.2 x 1.62 = 7580.304.
        for (const auto &[triple, base] : normalHits)
            QTest::addRow("echoes and yun jin on %s", triple)
                << addends << QString::fromLatin1(triple) << (base + 1179.2) * 0.81 << (base + 1884.8) * 1.215
                << (base + 2579.2) * 1.62;
        QTest::newRow("riptide flash alone") << QVariantMap{} << "riptideflashdmg" << 2040 * 0.81 << 2040 * 1.215
                                             << 2040 * 1.62;
        // Stance change shares the 0.81 factor with the melee hits but takes neither addend, so
        // the base stays 2080 with both switched on.
        QTest::newRow("no addend on stance change")
            << addends << "ragingtidestancechangedmg" << 2080 * 0.81 << 2080 * 1.215 << 2080 * 1.62;
        QTest::newRow("no addend on slash") << addends << "riptideslashdmg" << 2240 * 0.81 << 2240 * 1.215
                                            << 2240 * 1.62;
        QTest::newRow("no addend on charged aim") << addends << "tartagliacaimdmg" << 2020 * 0.9 << 2020 * 1.35
                                                  << 2020 * 1.8;
        // The burst reads allCR alone, not burstCR.
        QTest::newRow("no addend on burst melee")
            << addends << "havocobliterationmeleedmg" << 2260 * 0.855 << 2260 * 1.2825 << 2260 * 1.71;
        // The expectation is 0.855 x 1.5 = 1.2825, so only the 50 % crit rate counts here as well.
        QTest::newRow("burst ranged") << QVariantMap{} << "havocobliterationrangeddmg" << 2280 * 0.855
                                      << 2280 * 1.2825 << 2280 * 1.71;
        QTest::newRow("riptide blast") << QVariantMap{} << "riptideblastdmg" << 2300 * 0.855 << 2300 * 1.2825
                                       << 2300 * 1.71;
        // Hunter's Path is a flat addend to the base, 2020 + 219.2 = 2239.2, so it is scaled by
        // the factors too.
        QTest::newRow("hunter on charged aim") << hunter << "tartagliacaimdmg" << 2239.2 * 0.9 << 2239.2 * 1.35
                                               << 2239.2 * 1.8;
        QTest::newRow("hunter on melee charged")
            << hunter << "ragingtidechargedatkdmg" << 2439.2 * 0.9 << 2439.2 * 1.35 << 2439.2 * 1.8;
        // Riptide Flash counts as a normal hit, so the charged-attack addend must leave 2040
        // unchanged.
        QTest::newRow("no hunter on riptide flash") << hunter << "riptideflashdmg" << 2040 * 0.81 << 2040 * 1.215
                                                    << 2040 * 1.62;
        // At a capped rate the expectation equals the crit value. Without the cap, 120 % would
        // give 0.81 x 2.2 = 1.782 instead of 1.62.
        QTest::newRow("crit rate capped at 100")
            << QVariantMap{{"allCR", 120.0}} << "riptideburstdmg" << 2060 * 0.81 << 2060 * 1.62 << 2060 * 1.62;
        // enemyHydrores holds the remaining damage factor, not a resistance percentage, so 0 wipes
        // out the damage.
        QTest::newRow("immune to hydro") << QVariantMap{{"enemyHydrores", 0.0}} << "riptideblastdmg" << 0.0 << 0.0
                                         << 0.0;
    }

    void triples() { checkTriple(tartaglia()); }

    void meleeLoopCountsEachHitOnce()
    {
        // yunjinqOn is left off, so Echoes is the only addend in the sum.
        MyHomePageState s = tartaglia();
        s.echo4pc = true;
        // Unequal percents make a wrong sum visible: counting the first hit twice in place of the
        // second would total 200 instead of 210.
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
        // The reaction percent is doubled before use. The label rounds 220.08 to 220.1, while the
        // damage keeps the full factor of 2.2008.
        s.vaporizeDMGpercent = 110.04; // x 2.0 = 220.08
        s.ragingtidechargedatkdmgpercent = 192.12;
        s.hit1dmgpercent = 41.28;
        // Placeholder values show that the loop row takes its triple straight from the state.
        s.natkalldmg = {1, 2, 3};
        const CharacterPanels p = computedPanels(s);
        const QString blue200 = swatchColor(Swatch::Blue, 200);

        // A failed QCOMPARE returns from the slot, so checking the size first also guards the
        // indexing that follows.
        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &normal = p.normal[0];
        QCOMPARE(normal.kind, PanelEntry::Kind::Tile);
        QCOMPARE(normal.row.label, QStringLiteral("Normal Attack Damage/per loop:(100%)"));
        QCOMPARE(normal.row.ncColour, swatchColor(Swatch::Grey, 500));
        QCOMPARE(normal.row.values, (DamageTriple{1, 2, 3}));
        QCOMPARE(normal.children.size(), 13u);
        QCOMPARE(normal.children[0].row.label, QStringLiteral("1-Hit Damage:(41.28%)"));
        QCOMPARE(normal.children[6].row.label, QStringLiteral("Aim Shoot Damage:(0.0%)"));
        QCOMPARE(normal.children[10].row.label, QStringLiteral("Charged Aim Shoot Damage:(101.0%)"));
        QCOMPARE(normal.children[10].row.ncColour, blue200);
        // The hit count belongs to the label only; the row's values are the damage of a single
        // flash.
        QCOMPARE(normal.children[11].row.label, QString::fromUtf16(u"Riptide Flash Damage:(102.0% × 3)"));
        QCOMPARE(normal.children[11].row.values, s.riptideflashdmg);
        QCOMPARE(normal.children[12].row.label, QStringLiteral("Riptide Burst Damage:(103.0%)"));
        QCOMPARE(normal.children[12].row.cColour, swatchColor(Swatch::Blue, 600));

        QCOMPARE(p.skill.size(), 1u);
        const PanelEntry &skill = p.skill[0];
        QCOMPARE(skill.row.label, QStringLiteral("Raging Tide Normal Attack Damage/per loop:(100%)"));
        QCOMPARE(skill.row.ncColour, blue200);
        QCOMPARE(skill.row.values, s.ragingtidenatkalldmg);
        QCOMPARE(skill.children.size(), 9u);
        QCOMPARE(skill.children[0].row.label, QStringLiteral("Raging Tide Stance Change Damage:(104.0%)"));
        // Child 0 is the stance change, so hit n of the melee run sits at index n.
        QCOMPARE(skill.children[6].row.label, QStringLiteral("6-Hit Damage:(110.0%)"));
        QCOMPARE(skill.children[6].row.values, s.ragingtidehit6dmg);
        // The label shows one decimal, so 192.12 reads 192.1, whereas the 1-hit label above keeps
        // both decimals of 41.28.
        QCOMPARE(skill.children[7].row.label, QStringLiteral("Charged Attack Damage:(192.1%)"));
        QCOMPARE(skill.children[8].row.label, QStringLiteral("Riptide Slash Damage:(112.0%)"));
        // vaporizeDMGpercent is set for the whole state, yet only the burst rows may carry a
        // Vaporize child.
        for (const PanelEntry &child : skill.children)
            QVERIFY(!child.row.label.startsWith(QStringLiteral("Vaporize")));

        QCOMPARE(p.burst.size(), 3u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Havoc:Obliteration Melee Damage:(113.0%)"));
        QCOMPARE(p.burst[1].row.label, QStringLiteral("Havoc:Obliteration Ranged Damage:(114.0%)"));
        QCOMPARE(p.burst[2].row.label, QStringLiteral("Riptide Blast Damage:(115.0%)"));
        // These are 113, 114 and 115 % of 2000 ATK, in the order of the burst rows.
        const double burstBases[] = {2260, 2280, 2300};
        for (int i = 0; i < 3; ++i) {
            const PanelEntry &b = p.burst[i];
            const double base = burstBases[i];
            QCOMPARE(b.children.size(), 1u);
            const DamageRow &v = b.children[0].row;
            QCOMPARE(v.label, QStringLiteral("Vaporize:(220.1%)"));
            QCOMPARE(v.labelColour, swatchColor(Swatch::Blue));
            QCOMPARE(v.expColour, swatchColor(Swatch::Blue, 400));
            // For the first row the non-crit value is 2260 x 0.855 x 2.2008, about 4252.6.
            QCOMPARE_TRIPLE(v.values, base * 0.855 * 2.2008, base * 1.2825 * 2.2008, base * 1.71 * 2.2008);
        }
    }

    void noOptions()
    {
        const OptionControls o = characterUnit(u"tartaglia")->optionControls();
        QVERIFY(o.talents.empty());
        QVERIFY(o.constellation.empty());
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for Q_OBJECT
// to link.
LUMIVANE_TEST(TartagliaTest)
#include "tartaglia_test.moc"
