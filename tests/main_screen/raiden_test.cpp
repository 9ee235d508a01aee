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

// Electro bonus factors (x DEF 0.5 x RES 0.9): skill 1.8, burst 1.9.
S raiden()
{
    S s = characterFixture(QStringLiteral("raiden"));
    s.bonusElectroDMGpercent = 50;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    for (double S::*m : {&S::transcendencedmgpercent, &S::transcendencecodmgpercent, &S::musounohitotachidmgpercent,
                         &S::musoushinsetsuhit1dmgpercent, &S::musoushinsetsuhit2dmgpercent,
                         &S::musoushinsetsuhit3dmgpercent, &S::musoushinsetsuhit4dmgpercent,
                         &S::musoushinsetsuhit5dmgpercent, &S::musoushinsetsuchargedatkdmgpercent,
                         &S::musoushinsetsuplungedmgpercent, &S::musoushinsetsulplungedmgpercent,
                         &S::musoushinsetsuhplungedmgpercent})
        s.*m = 100;
    s.resolveinitpercent = 1.0;
    s.resolvepercent = 0.5;
    return s;
}

const QVariantMap stacks60{{"resolvestack", 60}};
const QVariantMap c2{{"raidenc2On", true}};
const QVariantMap aggravate{{"aggravatebaseDMG", 500.0}};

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

// The enemy's part of the DEF denominator at 40 %: 190 / (76 + 190).
constexpr double c2Def = 190.0 / 266.0;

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
        tripleColumns();

        QTest::newRow("skill") << QVariantMap{} << "transcendencedmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("coordinated") << QVariantMap{} << "transcendencecodmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("initial slash without stacks")
            << QVariantMap{} << "musounohitotachidmg" << 1710.0 << 3078.0 << 3420.0;
        QTest::newRow("burst hit without stacks")
            << QVariantMap{} << "musoushinsetsuhit3dmg" << 1710.0 << 3078.0 << 3420.0;
        // 60 stacks: + 60 % of ATK on the slash, + 30 % on the later attacks.
        QTest::newRow("initial slash with 60 stacks")
            << stacks60 << "musounohitotachidmg" << 2736.0 << 4924.8 << 5472.0;
        QTest::newRow("burst hit with 60 stacks")
            << stacks60 << "musoushinsetsuhit1dmg" << 2223.0 << 4001.4 << 4446.0;
        QTest::newRow("burst high plunge with 60 stacks")
            << stacks60 << "musoushinsetsuhplungedmg" << 2223.0 << 4001.4 << 4446.0;
        QTest::newRow("stacks leave the skill alone") << stacks60 << "transcendencedmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("c2 on the initial slash")
            << c2 << "musounohitotachidmg" << 3420 * c2Def << 6156 * c2Def << 6840 * c2Def;
        QTest::newRow("c2 on the burst charged attack")
            << c2 << "musoushinsetsuchargedatkdmg" << 3420 * c2Def << 6156 * c2Def << 6840 * c2Def;
        QTest::newRow("c2 leaves the skill alone") << c2 << "transcendencecodmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("aggravate on the skill") << aggravate << "transcendencedmg" << 2025.0 << 3037.5 << 4050.0;
        QTest::newRow("aggravate on a burst hit")
            << aggravate << "musoushinsetsuhit2dmg" << 2137.5 << 3847.5 << 4275.0;
        QTest::newRow("aggravate on the initial slash")
            << aggravate << "musounohitotachidmg" << 2137.5 << 3847.5 << 4275.0;
        QTest::newRow("burst reaches crit at CR + burst CR 100")
            << QVariantMap{{"allCR", 70.0}} << "musoushinsetsuhit4dmg" << 1710.0 << 3420.0 << 3420.0;
        QTest::newRow("skill below crit at CR 70")
            << QVariantMap{{"allCR", 70.0}} << "transcendencedmg" << 1620.0 << 2754.0 << 3240.0;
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
        QTest::newRow("ER 250") << 250.0 << 90.0 << 3.8;
    }

    void energyRestoration()
    {
        QFETCH(double, er);
        QFETCH(double, percent);
        QFETCH(double, value);
        S s = raiden();
        s.allER = er;
        s.musouisshinenergyrestoration = 2.0;
        characterUnit(u"raiden")->computeDamage(s);
        QCOMPARE_REL(s.musouisshinenergyrestorationpercent + 1, percent + 1);
        QCOMPARE_REL(s.musouisshinenergyrestorationvalue, value);
    }

    void rows()
    {
        S s = raiden();
        s.resolvestack = 60;
        s.resolveinitpercent = 0.07;
        s.resolvepercent = 0.013;
        s.transcendenceburstbuff = 0.22;
        s.hit4dmgpercent = 42.12;
        s.natkalldmg = {1, 2, 3};
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.normal.size(), 1u);
        QCOMPARE(p.normal[0].row.label, QStringLiteral("Normal Attack Damage/per loop:(100%)"));
        QCOMPARE(p.normal[0].row.values, (DamageTriple{1, 2, 3}));
        QCOMPARE(p.normal[0].children.size(), 9u);
        QCOMPARE(p.normal[0].children[3].row.label, QString::fromUtf16(u"4-Hit Damage:(42.12% × 2)"));
        QCOMPARE(p.normal[0].children[5].row.label, QStringLiteral("Charged Attack Damage:(0.0%)"));
        QCOMPARE(p.normal[0].children[5].row.cColour, swatchColor(Swatch::Grey, 900));

        QCOMPARE(p.skill.size(), 3u);
        QCOMPARE(p.skill[0].row.label,
                 QStringLiteral("Transcendence: Baleful Omen:(100.0%) 0.22% Per energy E-Burst DMG Bonus"));
        QCOMPARE(p.skill[0].row.ncColour, swatchColor(Swatch::Purple, 500));
        QCOMPARE(p.skill[0].row.values, s.transcendencedmg);
        QCOMPARE(p.skill[1].kind, PanelEntry::Kind::Gap);
        QCOMPARE(p.skill[2].row.label, QStringLiteral("Transcendence: Baleful Omen Coordinated Atk:(100.0%)"));

        QCOMPARE(p.burst.size(), 1u);
        const PanelEntry &slash = p.burst[0];
        QCOMPARE(slash.kind, PanelEntry::Kind::Tile);
        QCOMPARE(slash.row.label, QStringLiteral("Musounohitotachi:(100.0%) + Resolve Bonus:(4.20%)"));
        QCOMPARE(slash.row.labelColour, kBlack);
        QCOMPARE(slash.row.cColour, swatchColor(Swatch::Purple, 900));
        QCOMPARE(slash.row.values, s.musounohitotachidmg);
        QCOMPARE(slash.children.size(), 9u);
        QCOMPARE(slash.children[0].row.label, QStringLiteral("1-Hit Damage:(100.0%) + Resolve Bonus:(0.78%)"));
        QCOMPARE(slash.children[8].row.label,
                 QStringLiteral("High Plunge Damage:(100.0%) + Resolve Bonus:(0.78%)"));
        QCOMPARE(slash.children[8].row.values, s.musoushinsetsuhplungedmg);
    }

    void options()
    {
        const OptionControls o = characterUnit(u"raiden")->optionControls();
        QCOMPARE(o.talents.size(), 2u);
        const ControlDescriptor &enlightened = o.talents[0];
        QCOMPARE(enlightened.family, HandlerFamily::InertChip);
        QCOMPARE(enlightened.selectedColor, swatchColor(Swatch::Purple, 200));
        QCOMPARE(enlightened.backgroundColor, swatchColor(Swatch::Purple, 200));
        const ControlDescriptor &resolve = o.talents[1];
        QCOMPARE(resolve.field, QStringLiteral("resolvestack"));
        QCOMPARE(resolve.family, HandlerFamily::Slider);
        QCOMPARE(resolve.range.to, 60.0);
        QCOMPARE(resolve.range.divisions, 60);
        QCOMPARE(o.constellation.size(), 1u);
        QCOMPARE(o.constellation[0].field, QStringLiteral("raidenc2On"));
        QVERIFY(o.constellation[0].line == LineBreak::Own);

        const Translate tr = [](const QString &k) { return k; };
        S s = raiden();
        s.allER = 250;
        s.resolvestack = 17;
        s.musouisshinenergyrestoration = 2.0;
        characterUnit(u"raiden")->computeDamage(s);
        const QString label =
            QStringLiteral("Enlightened One:Musou Isshin Energy restoration +90.0%(3.8) & Electro DMG +60.0%");
        QCOMPARE(composeLabel(enlightened.label, s, tr), label);
        QVERIFY(enlightened.tooltip);
        QCOMPARE(composeLabel(*enlightened.tooltip, s, tr), label);
        QVERIFY(isSelected(enlightened, s));
        QCOMPARE(composeLabel(resolve.label, s, tr), QStringLiteral("Resolve Stack: 17"));
        QCOMPARE(composeLabel(resolve.valueText, s, tr), QStringLiteral("17"));

        S other = characterFixture(QStringLiteral("ayaka"));
        for (const ControlDescriptor &c : {enlightened, resolve, o.constellation[0]}) {
            QVERIFY(isShown(c, s));
            QVERIFY(!isShown(c, other));
        }
    }
};

LUMIVANE_TEST(RaidenTest)
#include "raiden_test.moc"
