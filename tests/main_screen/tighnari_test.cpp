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

// Dendro factors (x DEF 0.5 x RES 0.9): charged 2.0 -> 0.9, bloom arrows
// 2.4 -> 1.08, skill 1.8 -> 0.81, burst 1.9 -> 0.855; every multiplier 100 %
// of 2000 ATK, the extra Clusterbloom arrow 150 %.
MyHomePageState tighnari()
{
    MyHomePageState s = characterFixture(QStringLiteral("tighnari"));
    s.bonusDendroDMGpercent = 50;
    s.bonusChargedATKDMGpercent = 30;
    s.bloomBonusChargedATKDMGpercent = 70;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    for (double S::*m : {&S::tighnaricaimdmgpercent, &S::wreatharrowdmgpercent, &S::clusterbloomarrowdmgpercent,
                         &S::vijnanaphalaminedmgpercent, &S::tanglevineshaftdmgpercent,
                         &S::secondarytanglevineshaftdmgpercent})
        s.*m = 100;
    return s;
}

const QVariantMap c1{{"tighnaric1On", true}};
const QVariantMap spread{{"spreadbaseDMG", 500.0}};
const QVariantMap hunter{{"hunterpassiveOn", true}};

} // namespace

class TighnariTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        talentMultiplierRows({
            {&S::hit4dmgpercent, u"4hitDMG", 'n'},
            {&S::aimdmgpercent, u"AimShootDMG", 'n'},
            {&S::tighnaricaimdmgpercent, u"ChargedAimShootDMG", 'n'},
            {&S::wreatharrowdmgpercent, u"Wreath Arrow DMG", 'n'},
            {&S::clusterbloomarrowdmgpercent, u"Clusterbloom Arrow DMG", 'n'},
            {&S::vijnanaphalaminedmgpercent, u"Vijnana-Phala Mine DMG", 's'},
            {&S::tanglevineshaftdmgpercent, u"Tanglevine Shaft DMG", 'b'},
            {&S::secondarytanglevineshaftdmgpercent, u"Secondary Tanglevine Shaft DMG", 'b'},
        });
    }

    // Levels differ per source, so a multiplier read at the wrong level shows.
    void multipliers() { checkTalentMultiplierRow(QStringLiteral("tighnari")); }

    void triples_data()
    {
        tripleColumns();

        QTest::newRow("charged aim") << QVariantMap{} << "tighnaricaimdmg" << 1800.0 << 2700.0 << 3600.0;
        QTest::newRow("wreath") << QVariantMap{} << "wreatharrowdmg" << 1800.0 << 2700.0 << 3600.0;
        QTest::newRow("clusterbloom takes the bloom bonus")
            << QVariantMap{} << "clusterbloomarrowdmg" << 2160.0 << 3240.0 << 4320.0;
        QTest::newRow("extra clusterbloom, 150 %")
            << QVariantMap{} << "addtionalclusterbloomarrowdmg" << 3240.0 << 4860.0 << 6480.0;
        QTest::newRow("mine") << QVariantMap{} << "vijnanaphalaminedmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("shaft adds the burst crit rate")
            << QVariantMap{} << "tanglevineshaftdmg" << 1710.0 << 3078.0 << 3420.0;
        QTest::newRow("secondary shaft") << QVariantMap{} << "secondarytanglevineshaftdmg" << 1710.0 << 3078.0
                                         << 3420.0;
        // Crit rate 65 in the expectation only.
        QTest::newRow("c1 on charged aim") << c1 << "tighnaricaimdmg" << 1800.0 << 2970.0 << 3600.0;
        QTest::newRow("c1 on extra clusterbloom")
            << c1 << "addtionalclusterbloomarrowdmg" << 3240.0 << 5346.0 << 6480.0;
        QTest::newRow("c1 capped at 100")
            << QVariantMap{{"tighnaric1On", true}, {"allCR", 90.0}} << "wreatharrowdmg" << 1800.0 << 3600.0
            << 3600.0;
        QTest::newRow("no c1 on mine") << c1 << "vijnanaphalaminedmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("no c1 on shaft") << c1 << "tanglevineshaftdmg" << 1710.0 << 3078.0 << 3420.0;
        QTest::newRow("spread on charged aim") << spread << "tighnaricaimdmg" << 2250.0 << 3375.0 << 4500.0;
        QTest::newRow("spread on extra clusterbloom")
            << spread << "addtionalclusterbloomarrowdmg" << 3780.0 << 5670.0 << 7560.0;
        QTest::newRow("spread on mine") << spread << "vijnanaphalaminedmg" << 2025.0 << 3037.5 << 4050.0;
        QTest::newRow("spread on secondary shaft")
            << spread << "secondarytanglevineshaftdmg" << 2137.5 << 3847.5 << 4275.0;
        // 200 EM x 160 / 100 = 320.
        QTest::newRow("hunter on wreath") << hunter << "wreatharrowdmg" << 2088.0 << 3132.0 << 4176.0;
        QTest::newRow("hunter on clusterbloom") << hunter << "clusterbloomarrowdmg" << 2505.6 << 3758.4 << 5011.2;
        QTest::newRow("no hunter on mine") << hunter << "vijnanaphalaminedmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("no hunter on shaft") << hunter << "tanglevineshaftdmg" << 1710.0 << 3078.0 << 3420.0;
        QTest::newRow("spread and hunter")
            << QVariantMap{{"spreadbaseDMG", 500.0}, {"hunterpassiveOn", true}} << "tighnaricaimdmg" << 2538.0
            << 3807.0 << 5076.0;
        QTest::newRow("immune to dendro")
            << QVariantMap{{"enemyDendrores", 0.0}} << "tanglevineshaftdmg" << 0.0 << 0.0 << 0.0;
    }

    void triples() { checkTriple(tighnari()); }

    void rows_data()
    {
        QTest::addColumn<bool>("c6");
        QTest::addColumn<int>("rows");
        QTest::newRow("without c6") << false << 3;
        QTest::newRow("with c6") << true << 4;
    }

    void rows()
    {
        QFETCH(bool, c6);
        QFETCH(int, rows);
        MyHomePageState s = tighnari();
        s.tighnaric6On = c6;
        s.hit3dmgpercent = 26.45;
        const CharacterPanels p = computedPanels(s);
        const QString green500 = swatchColor(Swatch::LightGreen, 500);

        QCOMPARE(int(p.normal.size()), rows);
        const PanelEntry &aim = p.normal[0];
        QCOMPARE(aim.kind, PanelEntry::Kind::Tile);
        QCOMPARE(aim.row.label, QStringLiteral("Charged Aim Shoot Damage:(100.0%)"));
        QCOMPARE(aim.row.ncColour, green500);
        QCOMPARE(aim.row.expColour, swatchColor(Swatch::LightGreen, 700));
        QCOMPARE(aim.row.cColour, swatchColor(Swatch::LightGreen, 900));
        QCOMPARE(aim.row.values, s.tighnaricaimdmg);
        QCOMPARE(aim.children.size(), 8u);
        QCOMPARE(aim.children[0].row.label, QString::fromUtf16(u"1-Hit Damage:(0.0% × 2)"));
        QCOMPARE(aim.children[0].row.ncColour, swatchColor(Swatch::Grey, 500));
        QCOMPARE(aim.children[2].row.label, QStringLiteral("3-Hit Damage:(26.45% * 2)"));
        QCOMPARE(aim.children[7].row.label, QStringLiteral("High Plunge Damage:(0.0%)"));
        QCOMPARE(p.normal[1].kind, PanelEntry::Kind::Row);
        QCOMPARE(p.normal[1].row.label, QStringLiteral("Wreath Arrow DMG:(100.0%)"));
        QCOMPARE(p.normal[2].row.label, QStringLiteral("Clusterbloom Arrow DMG:(100.0% * 4)"));
        QCOMPARE(p.normal[2].row.values, s.clusterbloomarrowdmg);
        if (c6) {
            QCOMPARE(p.normal[3].row.label, QStringLiteral("Clusterbloom Arrow DMG:(150%)"));
            QCOMPARE(p.normal[3].row.values, s.addtionalclusterbloomarrowdmg);
        }

        QCOMPARE(p.skill.size(), 1u);
        QCOMPARE(p.skill[0].kind, PanelEntry::Kind::Row);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Vijnana-Phala Mine DMG:(100.0%)"));
        QCOMPARE(p.burst.size(), 2u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Tanglevine Shaft DMG:(100.0% * 6)"));
        QCOMPARE(p.burst[1].row.label, QStringLiteral("Secondary Tanglevine Shaft DMG:(100.0% * 6)"));
        QCOMPARE(p.burst[1].row.values, s.secondarytanglevineshaftdmg);
        QVERIFY(p.burst[1].children.empty());
    }

    void options()
    {
        const OptionControls o = characterUnit(u"tighnari")->optionControls();
        QCOMPARE(o.talents.size(), 2u);
        QCOMPARE(o.constellation.size(), 5u);
        const Translate tr = [](const QString &key) { return key; };
        MyHomePageState s = tighnari();
        QCOMPARE(composeLabel(o.talents[0].label, s, tr), QStringLiteral("Keen Sight:EM +50"));
        QCOMPARE(o.talents[0].field, QStringLiteral("keensightOn"));
        QCOMPARE(o.talents[0].selectedColor, swatchColor(Swatch::Green, 300));
        // Scholarly Blade switches nothing and always shows selected.
        QCOMPARE(o.talents[1].family, HandlerFamily::DisplayChip);
        QVERIFY(o.talents[1].field.isEmpty());
        QVERIFY(isSelected(o.talents[1], s));
        QCOMPARE(o.talents[1].selectedColor, swatchColor(Swatch::Green, 300));
        const QStringList fields{"tighnaric1On", "tighnaric2On", "tighnaric4p1On", "tighnaric4p2On", "tighnaric6On"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(o.constellation[i].field, fields[i]);
            QCOMPARE(o.constellation[i].selectedColor, swatchColor(Swatch::LightGreen, 700));
        }
        for (const auto *list : {&o.talents, &o.constellation}) {
            for (const ControlDescriptor &c : *list) {
                QVERIFY(c.line == LineBreak::Own);
                QVERIFY(c.tooltip);
                QCOMPARE(composeLabel(*c.tooltip, s, tr), composeLabel(c.label, s, tr));
                QVERIFY(isShown(c, s));
                s.currentcharacter = QStringLiteral("kokomi");
                QVERIFY(!isShown(c, s));
                s.currentcharacter = QStringLiteral("tighnari");
            }
        }
    }
};

LUMIVANE_TEST(TighnariTest)
#include "tighnari_test.moc"
