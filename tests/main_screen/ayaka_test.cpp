/*
 * Checks the damage numbers, panel rows and option controls computed for ayaka against values
 * worked out by hand. ayaka() prepares one state; triples() tests single damage fields on it under
 * each row's switches, and rows() builds the panels from a copy it has altered. The multipliers
 * and addends are spread out so that a mix-up between them shifts a result, which also means that
 * changing one in ayaka() changes expected values further down. QTest calls a _data slot first,
 * then runs the slot of the same name once per row.
 */
#include "core/data/talents.h"
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/charactertile.h"
#include "main_screen/characters/characterunit.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

using S = MyHomePageState;

// Cryo factors (x DEF 0.5 x RES 0.9): normal and skill 1.8 -> 0.81, charged
// 2.0 -> 0.9, plunge 2.1 -> 0.945, burst 1.9 -> 0.855. Multipliers of 2000
// ATK: hits 1 to 5 101 to 105, charged 106, plunges 107 to 109, skill 110,
// burst cutting 111 and bloom 112. EM 137: Hunter's Path at R1 adds 219.2.
S ayaka()
{
    S s = characterFixture(QStringLiteral("ayaka"));
    s.allEM = 137;
    // Bonuses are summed before the factor is formed. For a charged attack 1 + 0.5 + 0.3 gives
    // 1.8, so the remaining 0.2 of the 2.0 noted above has to come from the fixture. Then 2.0 x
    // 0.5 x 0.9 = 0.9.
    s.bonusCryoDMGpercent = 50;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusPlungeATKDMGpercent = 40;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    // The order of this list decides the values: hit 1 gets 101 and bloom, the last, 112. Bases
    // such as 2000 x 1.01 = 2020 and the percentages in the labels of rows() rest on it, so
    // inserting a field in the middle would shift those after it.
    distinctMultipliers(s, {&S::hit1dmgpercent, &S::hit2dmgpercent, &S::hit3dmgpercent, &S::hit4dmgpercent,
                            &S::hit5dmgpercent, &S::chargedattackdmgpercent, &S::plungedmgpercent,
                            &S::lplungedmgpercent, &S::hplungedmgpercent, &S::hyoukadmgpercent,
                            &S::soumetsucuttingdmgpercent, &S::soumetsubloomdmgpercent});
    // Has no effect until a row sets yunjinqOn; the plain hit rows expect 2020 with nothing added.
    // The two percentages are summed first: 2000 x (0.5146 + 0.075) = 1179.2.
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

// 52.5 % of 2000 = 1050, once although both switches are on.
const QVariantMap quills{{"shenheepressOn", true}, {"shenheeholdOn", true}, {"shenheatk", 2000}, {"shenheelv", 3}};

// The letter groups entries by talent: n covers normal, charged and plunging attacks, s the skill
// and b both burst parts.
const TalentMultiplier ayakaMultipliers[] = {
    {&S::hit1dmgpercent, u"1hitDMG", 'n'},
    {&S::hit5dmgpercent, u"5hitDMG", 'n'},
    {&S::chargedattackdmgpercent, u"ChargedAttackDMG", 'n'},
    {&S::hplungedmgpercent, u"HPlungeDMG", 'n'},
    {&S::hyoukadmgpercent, u"Kamisato Art: Hyouka DMG", 's'},
    {&S::soumetsucuttingdmgpercent, u"Kamisato Art: Soumetsu(Cutting) DMG", 'b'},
    {&S::soumetsubloomdmgpercent, u"Kamisato Art: Soumetsu(Bloom) DMG", 'b'},
};

} // namespace

// Q_OBJECT in a .cpp file needs the moc output included after the class, hence the last line of
// the file. QTest finds its test functions among the private slots.
class AyakaTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        talentMultiplierRows(ayakaMultipliers);
    }

    void multipliers() { checkTalentMultiplierRow(QStringLiteral("ayaka")); }

    void triples_data()
    {
        // Columns have to exist before the first row. Each row then streams the overrides, the
        // name of the field and the non-crit, expected and crit damage. QTest matches streamed
        // types against the columns, so the numbers must stay doubles.
        tripleColumns();

        // The three factors are 0.81 times 1, 1.5 and 2, which is a crit rate of 50 % with crit
        // damage of 100 %: 0.81 x (1 + 0.5 x 1) = 1.215.
        QTest::newRow("hit 1") << QVariantMap{} << "cyrohit1dmg" << 2020 * 0.81 << 2020 * 1.215 << 2020 * 1.62;
        QTest::newRow("hit 5") << QVariantMap{} << "cyrohit5dmg" << 2100 * 0.81 << 2100 * 1.215 << 2100 * 1.62;
        QTest::newRow("charged") << QVariantMap{} << "cyrochargedatkdmg" << 2120 * 0.9 << 2120 * 1.35 << 2120 * 1.8;
        QTest::newRow("low plunge") << QVariantMap{} << "cyrolplungedmg" << 2160 * 0.945 << 2160 * 1.4175
                                    << 2160 * 1.89;
        QTest::newRow("skill") << QVariantMap{} << "hyoukadmg" << 2200 * 0.81 << 2200 * 1.215 << 2200 * 1.62;
        // 1.539 / 0.855 = 1.8, so the burst crits at 80 %: the common 50 plus 30 that the skill
        // row above does not get.
        QTest::newRow("burst cutting adds the burst crit rate")
            << QVariantMap{} << "soumetsucuttingdmg" << 2220 * 0.855 << 2220 * 1.539 << 2220 * 1.71;
        QTest::newRow("burst bloom") << QVariantMap{} << "soumetsubloomdmg" << 2240 * 0.855 << 2240 * 1.539
                                     << 2240 * 1.71;
        // Every addend switched on: the quill (1050) reaches every attack;
        // Yun Jin (1179.2) and Echoes (705.6 in exp, 1400 in c, the same on
        // every hit) the infused hits; Hunter's Path (219.2) the charged attack.
        QVariantMap all = quills;
        // Inserting a whole map keeps the four quill entries and adds these three switches to
        // them.
        all.insert({{"echo4pc", true}, {"yunjinqOn", true}, {"hunterpassiveOn", true}});
        // The first pair is spelled out because the element type is deduced from it; the braces
        // after it only convert. The sums are 1050 + 1179.2 = 2229.2, then + 705.6 = 2934.8 for
        // the expectation and + 1400 = 3629.2 for the crit.
        for (const auto &[hit, base] : {std::pair{1, 2020.0}, {2, 2040.0}, {3, 2060.0}, {4, 2080.0}, {5, 2100.0}})
            QTest::addRow("every addend on hit %d", hit)
                << all << QStringLiteral("cyrohit%1dmg").arg(hit) << (base + 2229.2) * 0.81
                << (base + 2934.8) * 1.215 << (base + 3629.2) * 1.62;
        // 2120 + 1050 + 219.2 = 3389.2. Echoes and Yun Jin are switched on as well and must leave
        // this attack alone.
        QTest::newRow("quill and hunter on charged") << all << "cyrochargedatkdmg" << 3389.2 * 0.9 << 3389.2 * 1.35
                                                     << 3389.2 * 1.8;
        // Multipliers 107 to 109 give 2140, 2160 and 2180, each plus the quill's 1050.
        const std::pair<const char *, double> plunges[] = {
            {"cyroplungedmg", 3190}, {"cyrolplungedmg", 3210}, {"cyrohplungedmg", 3230}};
        for (const auto &[triple, base] : plunges)
            QTest::addRow("only the quill on %s", triple)
                << all << QString::fromLatin1(triple) << base * 0.945 << base * 1.4175 << base * 1.89;
        QTest::newRow("only the quill on skill") << all << "hyoukadmg" << 3250 * 0.81 << 3250 * 1.215 << 3250 * 1.62;
        QTest::newRow("only the quill on burst cutting")
            << all << "soumetsucuttingdmg" << 3270 * 0.855 << 3270 * 1.539 << 3270 * 1.71;
        QTest::newRow("only the quill on burst bloom")
            << all << "soumetsubloomdmg" << 3290 * 0.855 << 3290 * 1.539 << 3290 * 1.71;
        QTest::newRow("echoes alone on hit 2")
            << QVariantMap{{"echo4pc", true}} << "cyrohit2dmg" << 2040 * 0.81 << 2745.6 * 1.215 << 3440 * 1.62;
        // 70 + 30 reaches 100, so the expectation equals the crit. The skill row below has the
        // same allCR but no burst share and stops at 0.81 x 1.7 = 1.377.
        QTest::newRow("burst reaches crit at CR + burst CR 100")
            << QVariantMap{{"allCR", 70.0}} << "soumetsucuttingdmg" << 2220 * 0.855 << 2220 * 1.71 << 2220 * 1.71;
        QTest::newRow("skill below crit at CR 70")
            << QVariantMap{{"allCR", 70.0}} << "hyoukadmg" << 2200 * 0.81 << 2200 * 1.377 << 2200 * 1.62;
        QTest::newRow("immune to cryo")
            << QVariantMap{{"enemyCryores", 0.0}} << "cyrohit1dmg" << 0.0 << 0.0 << 0.0;
    }

    void triples() { checkTriple(ayaka()); }

    void rows()
    {
        S s = ayaka();
        s.meltDMGpercent = 120.02; // x 1.5 = 180.03
        s.hit4dmgpercent = 35.82;
        // Markers that the formulas would not produce, to show that the rows take these two fields
        // as they stand.
        s.natkalldmg = {1, 2, 3};
        s.chargedatkdmg = {4, 5, 6};
        const CharacterPanels p = computedPanels(s);

        // A failed QCOMPARE returns from the slot, so checking the size first keeps the indexing
        // below within bounds.
        QCOMPARE(p.normal.size(), 2u);
        const PanelEntry &loop = p.normal[0];
        QCOMPARE(loop.row.label, QStringLiteral("Normal Attack Damage/per loop:(100%)"));
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE(loop.row.values, (DamageTriple{1, 2, 3}));
        QCOMPARE(loop.row.ncColour, swatchColor(Swatch::Grey, 500));
        // Five hits, the charged attack and three plunges, so index 3 is hit 4, 5 the charged
        // attack and 8 the high plunge.
        QCOMPARE(loop.children.size(), 9u);
        QCOMPARE(loop.children[3].row.label, QString::fromUtf16(u"4-Hit Damage:(35.82% × 3)"));
        QCOMPARE(loop.children[5].row.label, QString::fromUtf16(u"Charged Attack Damage:(106.0% × 3)"));
        QCOMPARE(loop.children[5].row.values, (DamageTriple{4, 5, 6}));
        QCOMPARE(loop.children[8].row.label, QStringLiteral("High Plunge Damage:(109.0%)"));

        const PanelEntry &senho = p.normal[1];
        QCOMPARE(senho.row.label, QString::fromUtf16(u"SenhoCharged Attack Damage:(106.0% × 3)"));
        QCOMPARE(senho.row.values, s.cyrochargedatkdmg);
        QCOMPARE(senho.row.ncColour, swatchColor(Swatch::LightBlue, 200));
        QCOMPARE(senho.row.cColour, swatchColor(Swatch::LightBlue, 600));
        // One fewer than in the loop tile, since the charged attack is the head row here; the high
        // plunge moves to index 7.
        QCOMPARE(senho.children.size(), 8u);
        QCOMPARE(senho.children[3].row.label, QString::fromUtf16(u"4-Hit Damage:(35.82% × 3)"));
        QCOMPARE(senho.children[3].row.values, s.cyrohit4dmg);
        QCOMPARE(senho.children[7].row.values, s.cyrohplungedmg);

        QCOMPARE(p.skill.size(), 1u);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Hyouka:(110.0%)"));
        QCOMPARE(p.skill[0].children.size(), 1u);
        const DamageRow &melt = p.skill[0].children[0].row;
        // Only the label is rounded, from 180.03 to 180.0; the values below need the full 1.8003.
        // Hit 4 above keeps both decimals of 35.82.
        QCOMPARE(melt.label, QStringLiteral("Melt:(180.0%)"));
        QCOMPARE(melt.labelColour, swatchColor(Swatch::Red));
        QCOMPARE(melt.expColour, swatchColor(Swatch::LightBlue, 400));
        QCOMPARE_TRIPLE(melt.values, 2200 * 0.81 * 1.8003, 2200 * 1.215 * 1.8003, 2200 * 1.62 * 1.8003);

        QCOMPARE(p.burst.size(), 2u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Soumetsu(Cutting):(111.0%)"));
        QCOMPARE(p.burst[1].row.label, QStringLiteral("Soumetsu(Bloom):(112.0%)"));
        QCOMPARE_TRIPLE(p.burst[1].children[0].row.values, 2240 * 0.855 * 1.8003, 2240 * 1.539 * 1.8003, 2240 * 1.71 * 1.8003);
    }

    void options()
    {
        const OptionControls o = characterUnit(u"ayaka")->optionControls();
        QCOMPARE(o.talents.size(), 2u);
        QCOMPARE(o.talents[0].field, QStringLiteral("amatsumikunitsumiOn"));
        QCOMPARE(o.talents[0].family, HandlerFamily::FlagChip);
        QCOMPARE(o.talents[1].field, QStringLiteral("kantensenmyoublessingOn"));
        QCOMPARE(o.talents[1].selectedColor, swatchColor(Swatch::Blue));
        QCOMPARE(o.talents[1].backgroundColor, swatchColor(Swatch::Blue, 200));
        QCOMPARE(o.constellation.size(), 2u);
        QCOMPARE(o.constellation[0].field, QStringLiteral("ayakac4On"));
        QCOMPARE(o.constellation[1].field, QStringLiteral("ayakac6On"));
        QVERIFY(o.constellation[1].selectedColor.isEmpty());
        // Returns the key itself, so the label compared below is the untranslated text.
        const Translate tr = [](const QString &k) { return k; };
        S mine = characterFixture(QStringLiteral("ayaka"));
        S other = characterFixture(QStringLiteral("ganyu"));
        for (const ControlDescriptor &c : {o.talents[0], o.constellation[1]}) {
            QVERIFY(isShown(c, mine));
            QVERIFY(!isShown(c, other));
        }
        QCOMPARE(composeLabel(o.constellation[1].label, mine, tr),
                 QStringLiteral("Constellation6: Charged Atk DMG +298%"));
    }
};

LUMIVANE_TEST(AyakaTest)
#include "ayaka_test.moc"
