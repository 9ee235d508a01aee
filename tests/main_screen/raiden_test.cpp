/*
 * Tests the raiden character unit: its talent multipliers, the damage triples it computes, its
 * energy restoration, its panel rows and its option controls. The damage tests start from
 * raiden(), where each talent attack has its own multiplier, so a wrong result also tells which
 * multiplier was read. A row of the triples table gives the fields to override, the triple to read
 * and its three expected values. The other tests set raw inputs first and compute afterwards,
 * because derived values and labels follow from that step. Expected numbers are written as base
 * damage times a combined factor, so the fixture and the tables have to change together.
 */
#include "core/data/talents.h"
#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/characterunit.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

using S = MyHomePageState;

// Electro bonus factors x DEF 0.5 x RES 0.9: skill 1.8 x 0.45 = 0.81, burst
// 1.9 x 0.45 = 0.855. Multipliers 101 (skill) to 112 (burst high plunge).
S raiden()
{
    S s = characterFixture(QStringLiteral("raiden"));
    // Gives 50 + 10 points to the skill and 50 + 20 to the burst; the 20 points still lacking for
    // the factors 1.8 and 1.9 are not set here.
    s.bonusElectroDMGpercent = 50;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    // The list order sets the multipliers: 101 for the skill, 102 for the coordinated attack, 103
    // for the initial slash, 104 to 108 for burst hits 1 to 5, then 109 charged, 110 plunge, 111
    // low and 112 high plunge. With 2000 ATK the bases run from 2020 to 2240 in steps of 20. An
    // entry put in the middle shifts all the bases after it.
    distinctMultipliers(s, {&S::transcendencedmgpercent, &S::transcendencecodmgpercent, &S::musounohitotachidmgpercent,
                            &S::musoushinsetsuhit1dmgpercent, &S::musoushinsetsuhit2dmgpercent,
                            &S::musoushinsetsuhit3dmgpercent, &S::musoushinsetsuhit4dmgpercent,
                            &S::musoushinsetsuhit5dmgpercent, &S::musoushinsetsuchargedatkdmgpercent,
                            &S::musoushinsetsuplungedmgpercent, &S::musoushinsetsulplungedmgpercent,
                            &S::musoushinsetsuhplungedmgpercent});
    // Percent of ATK per stack, for the initial slash here and for the later burst attacks on the
    // next line. The two differ so that mixing them up shows: 60 stacks add 1200 to the slash but
    // 600 to a later hit.
    s.resolveinitpercent = 1.0;
    s.resolvepercent = 0.5;
    return s;
}

// Overrides keyed by the name of the state field, shared by the rows that test the same condition.
const QVariantMap stacks60{{"resolvestack", 60}};
const QVariantMap c2{{"raidenc2On", true}};
const QVariantMap aggravate{{"aggravatebaseDMG", 500.0}};

// Pairs a state field with its talent key and a letter for the normal, skill or burst group. Burst
// hits 2 to 4 are not listed; their damage is covered in triples_data, but with multipliers set by
// hand.
const TalentMultiplier raidenMultipliers[] = {
    {&S::hit4dmgpercent, u"4hitDMG", 'n'},
    {&S::chargedattackdmgpercent, u"ChargedAttackDMG", 'n'},
    {&S::lplungedmgpercent, u"LPlungeDMG", 'n'},
    {&S::transcendencedmgpercent, u"transcendence", 's'},
    {&S::transcendenceburstbuff, u"transcendencebuff", 's'},
    {&S::transcendencecodmgpercent, u"transcendenceco", 's'},
    {&S::musounohitotachidmgpercent, u"Secret Art: Musoushinsetsu Musounohitotachi DMG", 'b'},
    {&S::musoushinsetsuhit1dmgpercent, u"Secret Art: Musoushinsetsu 1hitDMG", 'b'},
    {&S::musoushinsetsuhit5dmgpercent, u"Secret Art: Musoushinsetsu 5hitDMG", 'b'},
    {&S::musoushinsetsuchargedatkdmgpercent, u"Secret Art: Musoushinsetsu ChargedAttackDMG", 'b'},
    {&S::musoushinsetsuplungedmgpercent, u"Secret Art: Musoushinsetsu PlungeDMG", 'b'},
    {&S::musoushinsetsulplungedmgpercent, u"Secret Art: Musoushinsetsu LPlungeDMG", 'b'},
    {&S::musoushinsetsuhplungedmgpercent, u"Secret Art: Musoushinsetsu HPlungeDMG", 'b'},
    {&S::resolveinitpercent, u"Resolve Bonus Init", 'b'},
    {&S::resolvepercent, u"Resolve Bonus", 'b'},
    {&S::musouisshinenergyrestoration, u"Musou Isshin Energy Restoration", 'b'},
};

// The enemy's part of the DEF denominator at 40 %: 180 / (0.9 x 200 x 0.4 + 180).
constexpr double c2Def = 180.0 / 252.0;

} // namespace

class RaidenTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        talentMultiplierRows(raidenMultipliers);
    }

    void multipliers() { checkTalentMultiplierRow(QStringLiteral("raiden")); }

    void triples_data()
    {
        // Declares the columns, so it has to come before the first row.
        tripleColumns();

        // Skill: nc = B x 0.81, exp = nc x 1.5 (CR 50), c = nc x 2 (CD 100).
        // Burst: nc = B x 0.855, exp = nc x 1.8 (CR 50 + burst CR 30), c = nc x 2.
        QTest::newRow("skill") << QVariantMap{} << "transcendencedmg" << 2020 * 0.81 << 2020 * 1.215 << 2020 * 1.62;
        QTest::newRow("coordinated") << QVariantMap{} << "transcendencecodmg" << 2040 * 0.81 << 2040 * 1.215
                                     << 2040 * 1.62;
        QTest::newRow("initial slash without stacks")
            << QVariantMap{} << "musounohitotachidmg" << 2060 * 0.855 << 2060 * 1.539 << 2060 * 1.71;
        QTest::newRow("burst hit 3 without stacks")
            << QVariantMap{} << "musoushinsetsuhit3dmg" << 2120 * 0.855 << 2120 * 1.539 << 2120 * 1.71;
        QTest::newRow("burst hit 5 without stacks")
            << QVariantMap{} << "musoushinsetsuhit5dmg" << 2160 * 0.855 << 2160 * 1.539 << 2160 * 1.71;
        QTest::newRow("burst plunge without stacks")
            << QVariantMap{} << "musoushinsetsuplungedmg" << 2200 * 0.855 << 2200 * 1.539 << 2200 * 1.71;
        QTest::newRow("burst low plunge without stacks")
            << QVariantMap{} << "musoushinsetsulplungedmg" << 2220 * 0.855 << 2220 * 1.539 << 2220 * 1.71;
        // 60 stacks: + 60 % of ATK on the slash, + 30 % on the later attacks.
        QTest::newRow("initial slash with 60 stacks")
            << stacks60 << "musounohitotachidmg" << 3260 * 0.855 << 3260 * 1.539 << 3260 * 1.71;
        // 2000 x (104 + 60 x 0.5) % = 2680.
        QTest::newRow("burst hit 1 with 60 stacks")
            << stacks60 << "musoushinsetsuhit1dmg" << 2680 * 0.855 << 2680 * 1.539 << 2680 * 1.71;
        // 2000 x (112 + 60 x 0.5) % = 2840.
        QTest::newRow("burst high plunge with 60 stacks")
            << stacks60 << "musoushinsetsuhplungedmg" << 2840 * 0.855 << 2840 * 1.539 << 2840 * 1.71;
        // 7 stacks: + 7 % and + 3.5 %.
        QTest::newRow("initial slash with 7 stacks")
            << QVariantMap{{"resolvestack", 7}} << "musounohitotachidmg" << 2200 * 0.855 << 2200 * 1.539 << 2200 * 1.71;
        // 2000 x (105 + 7 x 0.5) % = 2170. The half percent counts: rounding the bonus to 3 or 4
        // would give 2160 or 2180.
        QTest::newRow("burst hit 2 with 7 stacks")
            << QVariantMap{{"resolvestack", 7}} << "musoushinsetsuhit2dmg" << 2170 * 0.855 << 2170 * 1.539
            << 2170 * 1.71;
        // Same figures as the plain skill row, so a stack bonus that reached the skill would show.
        QTest::newRow("stacks leave the skill alone")
            << stacks60 << "transcendencedmg" << 2020 * 0.81 << 2020 * 1.215 << 2020 * 1.62;
        // The 1.71 here is bonus 1.9 x RES 0.9 without the DEF factor, which c2Def = 0.714
        // replaces; in the rows above, 1.71 is the crit factor with DEF 0.5 in it. The expectation
        // is 1.71 x 1.8 = 3.078 and the crit value 1.71 x 2 = 3.42. The slash comes to 2060 x 1.71
        // x 180 / 252, about 2516.
        QTest::newRow("c2 on the initial slash")
            << c2 << "musounohitotachidmg" << 2060 * 1.71 * c2Def << 2060 * 3.078 * c2Def << 2060 * 3.42 * c2Def;
        QTest::newRow("c2 on the burst charged attack") << c2 << "musoushinsetsuchargedatkdmg" << 2180 * 1.71 * c2Def
                                                        << 2180 * 3.078 * c2Def << 2180 * 3.42 * c2Def;
        // Keeps the DEF factor of 0.5 inside 0.81, although c2 is on.
        QTest::newRow("c2 leaves the skill alone")
            << c2 << "transcendencecodmg" << 2040 * 0.81 << 2040 * 1.215 << 2040 * 1.62;
        // The 500 join the base before bonus, DEF, RES and crit apply: (2020 + 500) x 0.81.
        QTest::newRow("aggravate on the skill")
            << aggravate << "transcendencedmg" << 2520 * 0.81 << 2520 * 1.215 << 2520 * 1.62;
        QTest::newRow("aggravate on the coordinated attack")
            << aggravate << "transcendencecodmg" << 2540 * 0.81 << 2540 * 1.215 << 2540 * 1.62;
        // 500 more on every burst attack: 2000 x (103 ... 112) % + 500.
        const char *const burstAttacks[] = {
            "musounohitotachidmg",    "musoushinsetsuhit1dmg",       "musoushinsetsuhit2dmg",
            "musoushinsetsuhit3dmg",  "musoushinsetsuhit4dmg",       "musoushinsetsuhit5dmg",
            "musoushinsetsuchargedatkdmg", "musoushinsetsuplungedmg", "musoushinsetsulplungedmg",
            "musoushinsetsuhplungedmg"};
        // The initial slash: 2000 x 103 % + 500. Each following name has a multiplier one point
        // higher, worth 20, so the names above must keep the order of the list in raiden(); the
        // last one ends at 2740.
        double base = 2560;
        for (const char *triple : burstAttacks) {
            QTest::addRow("aggravate on %s", triple)
                << aggravate << QString::fromLatin1(triple) << base * 0.855 << base * 1.539 << base * 1.71;
            base += 20;
        }
        // 70 + 30 burst CR makes exactly 100, so the expectation equals the crit value.
        QTest::newRow("burst hit 4 reaches crit at CR + burst CR 100")
            << QVariantMap{{"allCR", 70.0}} << "musoushinsetsuhit4dmg" << 2140 * 0.855 << 2140 * 1.71 << 2140 * 1.71;
        // The burst CR does not count for the skill: 0.81 x (1 + 0.7) = 1.377.
        QTest::newRow("skill below crit at CR 70")
            << QVariantMap{{"allCR", 70.0}} << "transcendencedmg" << 2020 * 0.81 << 2020 * 1.377 << 2020 * 1.62;
        // The field is a multiplier, so 0 means that no Electro damage gets through and all three
        // values vanish.
        QTest::newRow("immune to electro")
            << QVariantMap{{"enemyElectrores", 0.0}} << "musounohitotachidmg" << 0.0 << 0.0 << 0.0;
    }

    void triples() { checkTriple(raiden()); }

    void energyRestoration_data()
    {
        QTest::addColumn<double>("er");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("value");
        QTest::newRow("ER 100") << 100.0 << 0.0 << 2.0;
        // The 150 points of ER above 100 count 0.6 each, which makes 90 %, and 2.0 x 1.9 = 3.8.
        // The row above shows that ER 100 adds nothing.
        QTest::newRow("ER 250") << 250.0 << 90.0 << 3.8;
    }

    void energyRestoration()
    {
        QFETCH(double, er);
        QFETCH(double, percent);
        QFETCH(double, value);
        S s = raiden();
        s.allER = er;
        // The raw talent value; computeDamage derives the percent and the final value from it, so
        // both inputs have to be set before the call.
        s.musouisshinenergyrestoration = 2.0;
        characterUnit(u"raiden")->computeDamage(s);
        // The 1 on both sides keeps the comparison away from zero, where a tolerance relative to
        // the expected value would shrink to nothing.
        QCOMPARE_REL(s.musouisshinenergyrestorationpercent + 1, percent + 1);
        QCOMPARE_REL(s.musouisshinenergyrestorationvalue, value);
    }

    void rows()
    {
        S s = raiden();
        s.resolvestack = 60;
        // Small rates that make the two bonuses in the labels easy to tell apart: 60 x 0.07 = 4.20
        // and 60 x 0.013 = 0.78.
        s.resolveinitpercent = 0.07;
        s.resolvepercent = 0.013;
        s.transcendenceburstbuff = 0.22;
        s.hit4dmgpercent = 42.12;
        // Set by hand, as the header row is expected to show the stored loop total unchanged.
        s.natkalldmg = {1, 2, 3};
        const CharacterPanels p = computedPanels(s);

        // A failed QCOMPARE leaves the test, so the size checks also guard the indexing that
        // follows them.
        QCOMPARE(p.normal.size(), 1u);
        QCOMPARE(p.normal[0].row.label, QStringLiteral("Normal Attack Damage/per loop:(100%)"));
        QCOMPARE(p.normal[0].row.values, (DamageTriple{1, 2, 3}));
        QCOMPARE(p.normal[0].children.size(), 9u);
        // The "× 2" agrees with the loop total, in which raiden's hit 4 counts twice.
        QCOMPARE(p.normal[0].children[3].row.label, QString::fromUtf16(u"4-Hit Damage:(42.12% × 2)"));
        // raiden() sets no multiplier for the normal charged attack, so the row is still there and
        // reads 0.0 %.
        QCOMPARE(p.normal[0].children[5].row.label, QStringLiteral("Charged Attack Damage:(0.0%)"));
        QCOMPARE(p.normal[0].children[5].row.cColour, swatchColor(Swatch::Grey, 900));

        QCOMPARE(p.skill.size(), 3u);
        QCOMPARE(p.skill[0].row.label,
                 QStringLiteral("Transcendence: Baleful Omen:(101.0%) 0.22% Per energy E-Burst DMG Bonus"));
        QCOMPARE(p.skill[0].row.ncColour, swatchColor(Swatch::Purple, 500));
        QCOMPARE(p.skill[0].row.values, s.transcendencedmg);
        // The gap is an entry of its own, which is why two skill rows make a size of 3 and the
        // second row sits at index 2.
        QCOMPARE(p.skill[1].kind, PanelEntry::Kind::Gap);
        QCOMPARE(p.skill[2].row.label, QStringLiteral("Transcendence: Baleful Omen Coordinated Atk:(102.0%)"));

        QCOMPARE(p.burst.size(), 1u);
        const PanelEntry &slash = p.burst[0];
        QCOMPARE(slash.kind, PanelEntry::Kind::Tile);
        QCOMPARE(slash.row.label, QStringLiteral("Musounohitotachi:(103.0%) + Resolve Bonus:(4.20%)"));
        QCOMPARE(slash.row.labelColour, kBlack);
        QCOMPARE(slash.row.cColour, swatchColor(Swatch::Purple, 900));
        QCOMPARE(slash.row.values, s.musounohitotachidmg);
        // Hits 1 to 5, charged attack and three plunges; the initial slash is the tile's own row
        // and not a child.
        QCOMPARE(slash.children.size(), 9u);
        QCOMPARE(slash.children[0].row.label, QStringLiteral("1-Hit Damage:(104.0%) + Resolve Bonus:(0.78%)"));
        QCOMPARE(slash.children[8].row.label,
                 QStringLiteral("High Plunge Damage:(112.0%) + Resolve Bonus:(0.78%)"));
        QCOMPARE(slash.children[8].row.values, s.musoushinsetsuhplungedmg);
    }

    void options()
    {
        // Kept in a local because the references taken below point into its vectors.
        const OptionControls o = characterUnit(u"raiden")->optionControls();
        QCOMPARE(o.talents.size(), 2u);
        const ControlDescriptor &enlightened = o.talents[0];
        QCOMPARE(enlightened.family, HandlerFamily::InertChip);
        QCOMPARE(enlightened.selectedColor, swatchColor(Swatch::Purple, 200));
        // Same colour as when selected, so the chip's look does not depend on its selection.
        QCOMPARE(enlightened.backgroundColor, swatchColor(Swatch::Purple, 200));
        const ControlDescriptor &resolve = o.talents[1];
        QCOMPARE(resolve.field, QStringLiteral("resolvestack"));
        QCOMPARE(resolve.family, HandlerFamily::Slider);
        QCOMPARE(resolve.range.to, 60.0);
        // As many divisions as the top value, which goes with whole stacks.
        QCOMPARE(resolve.range.divisions, 60);
        QCOMPARE(o.constellation.size(), 1u);
        QCOMPARE(o.constellation[0].field, QStringLiteral("raidenc2On"));
        QVERIFY(o.constellation[0].line == LineBreak::Own);

        // Hands keys back unchanged, so the expected labels contain the keys themselves.
        const Translate tr = [](const QString &k) { return k; };
        S s = raiden();
        s.allER = 250;
        s.resolvestack = 17;
        s.musouisshinenergyrestoration = 2.0;
        // Has to run before the labels are composed: the 90.0% and the 3.8 are results of this
        // call. The Electro part of the label works out as 150 x 0.4 = 60.0%.
        characterUnit(u"raiden")->computeDamage(s);
        const QString label =
            QStringLiteral("Enlightened One:Musou Isshin Energy restoration +90.0%(3.8) & Electro DMG +60.0%");
        QCOMPARE(composeLabel(enlightened.label, s, tr), label);
        // Leaves the test when there is no tooltip, so the next line does not dereference an empty
        // one.
        QVERIFY(enlightened.tooltip);
        QCOMPARE(composeLabel(*enlightened.tooltip, s, tr), label);
        QVERIFY(isSelected(enlightened, s));
        QCOMPARE(composeLabel(resolve.label, s, tr), QStringLiteral("Resolve Stack: 17"));
        QCOMPARE(composeLabel(resolve.valueText, s, tr), QStringLiteral("17"));

        // A state of another character, for which none of the three controls may be shown.
        S other = characterFixture(QStringLiteral("ayaka"));
        for (const ControlDescriptor &c : {enlightened, resolve, o.constellation[0]}) {
            QVERIFY(isShown(c, s));
            QVERIFY(!isShown(c, other));
        }
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file.
LUMIVANE_TEST(RaidenTest)
#include "raiden_test.moc"
