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

// Cryo bonus factors (x DEF 0.5 x RES 0.9): normal 1.8, charged 2.0, plunge
// 2.1, skill 1.8, burst 1.9.
S ayaka()
{
    S s = characterFixture(QStringLiteral("ayaka"));
    s.bonusCryoDMGpercent = 50;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusPlungeATKDMGpercent = 40;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    for (double S::*m : {&S::hit1dmgpercent, &S::hit2dmgpercent, &S::hit3dmgpercent, &S::hit4dmgpercent,
                         &S::hit5dmgpercent, &S::chargedattackdmgpercent, &S::plungedmgpercent,
                         &S::lplungedmgpercent, &S::hplungedmgpercent, &S::hyoukadmgpercent,
                         &S::soumetsucuttingdmgpercent, &S::soumetsubloomdmgpercent})
        s.*m = 100;
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

// 52.5 % of 2000 = 1050, once although both switches are on.
const QVariantMap quills{{"shenheepressOn", true}, {"shenheeholdOn", true}, {"shenheatk", 2000}, {"shenheelv", 3}};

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
        tripleColumns();

        QTest::newRow("hit 1") << QVariantMap{} << "cyrohit1dmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("hit 5") << QVariantMap{} << "cyrohit5dmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("charged") << QVariantMap{} << "cyrochargedatkdmg" << 1800.0 << 2700.0 << 3600.0;
        QTest::newRow("low plunge") << QVariantMap{} << "cyrolplungedmg" << 1890.0 << 2835.0 << 3780.0;
        QTest::newRow("skill") << QVariantMap{} << "hyoukadmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("burst cutting adds the burst crit rate")
            << QVariantMap{} << "soumetsucuttingdmg" << 1710.0 << 3078.0 << 3420.0;
        QTest::newRow("burst bloom") << QVariantMap{} << "soumetsubloomdmg" << 1710.0 << 3078.0 << 3420.0;
        // Echoes: 35.28 % (705.6) in the expectation on every hit, 70 % on a crit.
        QTest::newRow("echoes on hit 1")
            << QVariantMap{{"echo4pc", true}} << "cyrohit1dmg" << 1620.0 << 3287.304 << 5508.0;
        QTest::newRow("echoes on hit 2 with the same share")
            << QVariantMap{{"echo4pc", true}} << "cyrohit2dmg" << 1620.0 << 3287.304 << 5508.0;
        QTest::newRow("no echoes on charged")
            << QVariantMap{{"echo4pc", true}} << "cyrochargedatkdmg" << 1800.0 << 2700.0 << 3600.0;
        QTest::newRow("quill on hit 3") << quills << "cyrohit3dmg" << 2470.5 << 3705.75 << 4941.0;
        QTest::newRow("quill on charged") << quills << "cyrochargedatkdmg" << 2745.0 << 4117.5 << 5490.0;
        QTest::newRow("quill on plunge") << quills << "cyroplungedmg" << 2882.25 << 4323.375 << 5764.5;
        QTest::newRow("quill on skill") << quills << "hyoukadmg" << 2470.5 << 3705.75 << 4941.0;
        QTest::newRow("quill on burst") << quills << "soumetsubloomdmg" << 2607.75 << 4693.95 << 5215.5;
        QTest::newRow("yun jin on hit 4")
            << QVariantMap{{"yunjinqOn", true}} << "cyrohit4dmg" << 2575.152 << 3862.728 << 5150.304;
        QTest::newRow("no yun jin on plunge")
            << QVariantMap{{"yunjinqOn", true}} << "cyrohplungedmg" << 1890.0 << 2835.0 << 3780.0;
        // 200 EM x 160 / 100 = 320.
        QTest::newRow("hunter on charged")
            << QVariantMap{{"hunterpassiveOn", true}} << "cyrochargedatkdmg" << 2088.0 << 3132.0 << 4176.0;
        QTest::newRow("no hunter on hits")
            << QVariantMap{{"hunterpassiveOn", true}} << "cyrohit1dmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("burst reaches crit at CR + burst CR 100")
            << QVariantMap{{"allCR", 70.0}} << "soumetsucuttingdmg" << 1710.0 << 3420.0 << 3420.0;
        QTest::newRow("skill below crit at CR 70")
            << QVariantMap{{"allCR", 70.0}} << "hyoukadmg" << 1620.0 << 2754.0 << 3240.0;
        QTest::newRow("immune to cryo")
            << QVariantMap{{"enemyCryores", 0.0}} << "cyrohit1dmg" << 0.0 << 0.0 << 0.0;
    }

    void triples() { checkTriple(ayaka()); }

    void rows()
    {
        S s = ayaka();
        s.meltDMGpercent = 120.02; // x 1.5 = 180.03
        s.hit4dmgpercent = 35.82;
        s.natkalldmg = {1, 2, 3};
        s.chargedatkdmg = {4, 5, 6};
        const CharacterPanels p = computedPanels(s);

        QCOMPARE(p.normal.size(), 2u);
        const PanelEntry &loop = p.normal[0];
        QCOMPARE(loop.row.label, QStringLiteral("Normal Attack Damage/per loop:(100%)"));
        QCOMPARE(loop.row.values, (DamageTriple{1, 2, 3}));
        QCOMPARE(loop.row.ncColour, swatchColor(Swatch::Grey, 500));
        QCOMPARE(loop.children.size(), 9u);
        QCOMPARE(loop.children[3].row.label, QString::fromUtf16(u"4-Hit Damage:(35.82% × 3)"));
        QCOMPARE(loop.children[5].row.label, QString::fromUtf16(u"Charged Attack Damage:(100.0% × 3)"));
        QCOMPARE(loop.children[5].row.values, (DamageTriple{4, 5, 6}));
        QCOMPARE(loop.children[8].row.label, QStringLiteral("High Plunge Damage:(100.0%)"));

        const PanelEntry &senho = p.normal[1];
        QCOMPARE(senho.row.label, QString::fromUtf16(u"SenhoCharged Attack Damage:(100.0% × 3)"));
        QCOMPARE(senho.row.values, s.cyrochargedatkdmg);
        QCOMPARE(senho.row.ncColour, swatchColor(Swatch::LightBlue, 200));
        QCOMPARE(senho.row.cColour, swatchColor(Swatch::LightBlue, 600));
        QCOMPARE(senho.children.size(), 8u);
        QCOMPARE(senho.children[3].row.label, QString::fromUtf16(u"4-Hit Damage:(35.82% × 3)"));
        QCOMPARE(senho.children[3].row.values, s.cyrohit4dmg);
        QCOMPARE(senho.children[7].row.values, s.cyrohplungedmg);

        QCOMPARE(p.skill.size(), 1u);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Hyouka:(100.0%)"));
        QCOMPARE(p.skill[0].children.size(), 1u);
        const DamageRow &melt = p.skill[0].children[0].row;
        QCOMPARE(melt.label, QStringLiteral("Melt:(180.0%)"));
        QCOMPARE(melt.labelColour, swatchColor(Swatch::Red));
        QCOMPARE(melt.expColour, swatchColor(Swatch::LightBlue, 400));
        QCOMPARE_TRIPLE(melt.values, 1620 * 1.8003, 2430 * 1.8003, 3240 * 1.8003);

        QCOMPARE(p.burst.size(), 2u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Soumetsu(Cutting):(100.0%)"));
        QCOMPARE(p.burst[1].row.label, QStringLiteral("Soumetsu(Bloom):(100.0%)"));
        QCOMPARE_TRIPLE(p.burst[1].children[0].row.values, 1710 * 1.8003, 3078 * 1.8003, 3420 * 1.8003);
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
