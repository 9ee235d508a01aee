#include "core/i18n/localization.h"
#include "core/palette.h"
#include "main_screen/characters/characterunit.h"

#include "characterfixture.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// Bonus factors: charged 1 + 0.5 + 0.3 + 0.2 = 2.0, bloom 2.4, skill 1.8,
// burst 1.9; with DEF 0.5 and Cryo resistance 0.9.
MyHomePageState ganyu()
{
    MyHomePageState s = characterFixture(QStringLiteral("ganyu"));
    s.bonusCryoDMGpercent = 50;
    s.bonusChargedATKDMGpercent = 30;
    s.bloomBonusChargedATKDMGpercent = 70;
    s.bonusSkillDMGpercent = 10;
    s.bonusBurstDMGpercent = 20;
    s.ganyucaimdmgpercent = 100;
    s.frostflakedmgpercent = 50;
    s.frostflakebloomdmgpercent = 150;
    s.trailoftheqilindmgpercent = 100;
    s.trailoftheqilinhppercent = 10;
    s.celestialshowerdmgpercent = 100;
    return s;
}

const QVariantMap quills{{"shenheepressOn", true}, {"shenheeholdOn", true}, {"shenheatk", 2000}, {"shenheelv", 3}};
const QVariantMap hunter{{"hunterpassiveOn", true}};

} // namespace

class GanyuTest : public QObject {
    Q_OBJECT
private slots:
    void triples_data()
    {
        tripleColumns();

        QTest::newRow("charged aim") << QVariantMap{} << "ganyucaimdmg" << 1800.0 << 2700.0 << 3600.0;
        QTest::newRow("frostflake") << QVariantMap{} << "frostflakedmg" << 900.0 << 1350.0 << 1800.0;
        QTest::newRow("bloom takes its own charged bonus")
            << QVariantMap{} << "frostflakebloomdmg" << 3240.0 << 4860.0 << 6480.0;
        QTest::newRow("skill") << QVariantMap{} << "trailoftheqilindmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("burst adds the burst crit rate")
            << QVariantMap{} << "celestialshowerdmg" << 1710.0 << 3078.0 << 3420.0;
        // 52.5 % of 2000 = 1050, once although both switches are on.
        QTest::newRow("quill on charged aim") << quills << "ganyucaimdmg" << 2745.0 << 4117.5 << 5490.0;
        QTest::newRow("quill on bloom") << quills << "frostflakebloomdmg" << 4374.0 << 6561.0 << 8748.0;
        QTest::newRow("quill on skill") << quills << "trailoftheqilindmg" << 2470.5 << 3705.75 << 4941.0;
        QTest::newRow("quill on burst") << quills << "celestialshowerdmg" << 2607.75 << 4693.95 << 5215.5;
        // 200 EM x 160 / 100 = 320 at refinement 1, x 320 / 100 = 640 at 5.
        QTest::newRow("hunter on charged aim") << hunter << "ganyucaimdmg" << 2088.0 << 3132.0 << 4176.0;
        QTest::newRow("hunter on frostflake") << hunter << "frostflakedmg" << 1188.0 << 1782.0 << 2376.0;
        QTest::newRow("hunter on bloom") << hunter << "frostflakebloomdmg" << 3585.6 << 5378.4 << 7171.2;
        QTest::newRow("hunter at refinement 5")
            << QVariantMap{{"hunterpassiveOn", true}, {"weaponref", 5}} << "ganyucaimdmg" << 2376.0 << 3564.0
            << 4752.0;
        QTest::newRow("hunter not on skill") << hunter << "trailoftheqilindmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("hunter not on burst") << hunter << "celestialshowerdmg" << 1710.0 << 3078.0 << 3420.0;
        QTest::newRow("hunter's flag with another bow")
            << QVariantMap{{"hunterpassiveOn", true}, {"weapon", "amos"}} << "ganyucaimdmg" << 1800.0 << 2700.0
            << 3600.0;
        QTest::newRow("no echoes on her attacks")
            << QVariantMap{{"echo4pc", true}} << "ganyucaimdmg" << 1800.0 << 2700.0 << 3600.0;
        QTest::newRow("burst reaches crit at CR + burst CR 100")
            << QVariantMap{{"allCR", 70.0}} << "celestialshowerdmg" << 1710.0 << 3420.0 << 3420.0;
        QTest::newRow("charged aim below crit at CR 70")
            << QVariantMap{{"allCR", 70.0}} << "ganyucaimdmg" << 1800.0 << 3060.0 << 3600.0;
        QTest::newRow("immune enemy")
            << QVariantMap{{"enemyCryores", 0.0}} << "celestialshowerdmg" << 0.0 << 0.0 << 0.0;
    }

    void triples() { checkTriple(ganyu()); }

    void sumsAndLotusHp()
    {
        MyHomePageState s = ganyu();
        s.hunterpassiveOn = true;
        characterUnit(u"ganyu")->computeDamage(s);
        QCOMPARE_TRIPLE(s.frostflakealldmg, 3585.6 + 1188.0, 5378.4 + 1782.0, 7171.2 + 2376.0);
        QCOMPARE_REL(s.trailoftheqilinhp, 2000.0);
    }

    void rows()
    {
        MyHomePageState s = ganyu();
        s.meltDMGpercent = 120.02; // x 1.5 = 180.03
        s.hit1dmgpercent = 79.12;
        s.hit1dmg = {1, 2, 3};
        const CharacterPanels p = computedPanels(s);

        const QString light200 = swatchColor(Swatch::LightBlue, 200);
        QCOMPARE(p.normal.size(), 4u);
        const PanelEntry &aim = p.normal[0];
        QCOMPARE(aim.kind, PanelEntry::Kind::Tile);
        QCOMPARE(aim.row.label, QStringLiteral("Charged Aim Shoot Damage:(100.0%)"));
        QCOMPARE(aim.row.labelColour, kBlack);
        QCOMPARE(aim.row.ncColour, light200);
        QCOMPARE(aim.row.expColour, swatchColor(Swatch::LightBlue, 400));
        QCOMPARE(aim.row.cColour, swatchColor(Swatch::LightBlue, 600));
        QCOMPARE(aim.row.values, s.ganyucaimdmg);
        QCOMPARE(aim.children.size(), 11u);
        QCOMPARE(aim.children[0].row.label, QStringLiteral("1-Hit Damage:(79.12%)"));
        QCOMPARE(aim.children[0].row.ncColour, swatchColor(Swatch::Grey, 500));
        QCOMPARE(aim.children[0].row.cColour, swatchColor(Swatch::Grey, 900));
        QCOMPARE(aim.children[0].row.values, (DamageTriple{1, 2, 3}));
        QCOMPARE(aim.children[9].row.label, QStringLiteral("High Plunge Damage:(0.0%)"));
        const DamageRow &melt = aim.children[10].row;
        QCOMPARE(melt.label, QStringLiteral("Melt:(180.0%)"));
        QCOMPARE(melt.labelColour, swatchColor(Swatch::Red));
        QCOMPARE(melt.ncColour, light200);
        QCOMPARE_TRIPLE(melt.values, 3240.54, 4860.81, 6481.08);

        QCOMPARE(p.normal[1].row.label, QStringLiteral("Frostflake Arrow:(50.0%)"));
        QCOMPARE(p.normal[2].row.label, QStringLiteral("Frostflake Bloom:(150.0%)"));
        QCOMPARE(p.normal[3].row.label, QStringLiteral("Frostflake Arrow All"));
        QCOMPARE(p.normal[3].row.values, s.frostflakealldmg);
        QCOMPARE(p.normal[3].children.size(), 1u);
        QCOMPARE_TRIPLE(p.normal[3].children[0].row.values, s.frostflakealldmg.nc * 1.8003,
                        s.frostflakealldmg.exp * 1.8003, s.frostflakealldmg.c * 1.8003);

        QCOMPARE(p.skill.size(), 3u);
        QCOMPARE(p.skill[0].kind, PanelEntry::Kind::Text);
        QCOMPARE(p.skill[0].text, QStringLiteral("Trail of the Qilin HP:(2000.0)"));
        QCOMPARE_REL(p.skill[0].barLength, 4.0);
        QCOMPARE(p.skill[0].barColour, swatchColor(Swatch::Grey, 900));
        QCOMPARE(p.skill[1].kind, PanelEntry::Kind::Gap);
        QCOMPARE(p.skill[2].row.label, QStringLiteral("Trail of the Qilin DMG:(100.0%)"));
        QCOMPARE(p.skill[2].children[0].row.label, QStringLiteral("Melt:(180.0%)"));

        QCOMPARE(p.burst.size(), 1u);
        QCOMPARE(p.burst[0].row.label, QStringLiteral("Celestial Shower/per Ice Shard:(100.0%)"));
        QCOMPARE_TRIPLE(p.burst[0].children[0].row.values, 1710 * 1.8003, 3078 * 1.8003, 3420 * 1.8003);
    }

    void lotusBarHasNoUpperBound()
    {
        MyHomePageState s = ganyu();
        s.allHP = 300000;
        const CharacterPanels p = computedPanels(s);
        QCOMPARE(p.skill[0].text, QStringLiteral("Trail of the Qilin HP:(30000.0)"));
        QCOMPARE_REL(p.skill[0].barLength, 60.0);
    }
};

LUMIVANE_TEST(GanyuTest)
#include "ganyu_test.moc"
