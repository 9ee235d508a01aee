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

// Physical factors (x DEF 0.5 x RES 0.8): normal 1.4, charged 1.6, plunge
// 1.7. Geo factors (x 0.5 x 0.9): normal 1.8, charged 2.0, plunge 2.1, skill
// 1.8. DEF 1000.
S itto()
{
    S s = characterFixture(QStringLiteral("itto"));
    s.bonusPhysicalDMGpercent = 10;
    s.bonusGeoDMGpercent = 50;
    s.bonusNormalATKDMGpercent = 10;
    s.bonusChargedATKDMGpercent = 30;
    s.bonusPlungeATKDMGpercent = 40;
    s.bonusSkillDMGpercent = 10;
    for (double S::*m : {&S::hit1dmgpercent, &S::hit2dmgpercent, &S::hit3dmgpercent, &S::hit4dmgpercent,
                         &S::aratakikesagiricomboslashdmgpercent, &S::aratakikesagirifinalslashdmgpercent,
                         &S::saichimonjislashdmgpercent, &S::plungedmgpercent, &S::lplungedmgpercent,
                         &S::hplungedmgpercent, &S::masatsuzetsugiakaushiburstdmgpercent})
        s.*m = 100;
    s.yunjindef = 2000;
    s.yunjinqlv = 8;      // 51.46 %
    s.yunjinpartynum = 3; // 7.5 %: 1179.2 in all
    return s;
}

const QVariantMap descent{{"royaldescentOn", true}};
const QVariantMap c6{{"ittoc6On", true}};
const QVariantMap oni{{"bloodlineofthecrimsononiOn", true}};
const QVariantMap redhorn{{"weapon", QStringLiteral("redhorn")}}; // 40 % of DEF at refinement 1

const TalentMultiplier ittoMultipliers[] = {
    {&S::hit1dmgpercent, u"1hitDMG", 'n'},
    {&S::hit4dmgpercent, u"4hitDMG", 'n'},
    {&S::aratakikesagiricomboslashdmgpercent, u"Arataki Kesagiri Combo Slash DMG", 'n'},
    {&S::aratakikesagirifinalslashdmgpercent, u"Arataki Kesagiri Final Slash DMG", 'n'},
    {&S::saichimonjislashdmgpercent, u"Saichimonji Slash DMG", 'n'},
    {&S::lplungedmgpercent, u"LPlungeDMG", 'n'},
    {&S::masatsuzetsugiakaushiburstdmgpercent, u"Masatsu Zetsugi:Akaushi Burst DMG", 's'},
};

} // namespace

class IttoTest : public QObject {
    Q_OBJECT
private slots:
    void multipliers_data()
    {
        talentMultiplierRows(ittoMultipliers);
    }

    void multipliers() { checkTalentMultiplierRow(QStringLiteral("itto")); }

    void triples_data()
    {
        tripleColumns();

        QTest::newRow("hit 1 physical") << QVariantMap{} << "ittohit1dmg" << 1120.0 << 1680.0 << 2240.0;
        QTest::newRow("hit 4 geo") << descent << "ittohit4dmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("combo slash physical")
            << QVariantMap{} << "aratakikesagiricomboslashdmg" << 1280.0 << 1920.0 << 2560.0;
        QTest::newRow("final slash geo") << descent << "aratakikesagirifinalslashdmg" << 1800.0 << 2700.0 << 3600.0;
        QTest::newRow("saichimonji physical") << QVariantMap{} << "saichimonjislashdmg" << 1280.0 << 1920.0 << 2560.0;
        QTest::newRow("plunge physical") << QVariantMap{} << "ittoplungedmg" << 1360.0 << 2040.0 << 2720.0;
        QTest::newRow("high plunge geo") << descent << "ittohplungedmg" << 1890.0 << 2835.0 << 3780.0;
        QTest::newRow("akaushi burst") << QVariantMap{} << "masatsuzetsugiakaushiburstdmg" << 1620.0 << 2430.0
                                       << 3240.0;
        QTest::newRow("akaushi burst is geo either way")
            << descent << "masatsuzetsugiakaushiburstdmg" << 1620.0 << 2430.0 << 3240.0;
        // Crit DMG 170 on the charged slashes.
        QTest::newRow("c6 on combo slash") << c6 << "aratakikesagiricomboslashdmg" << 1280.0 << 2368.0 << 3456.0;
        QTest::newRow("c6 on saichimonji") << c6 << "saichimonjislashdmg" << 1280.0 << 2368.0 << 3456.0;
        QTest::newRow("c6 leaves hits alone") << c6 << "ittohit2dmg" << 1120.0 << 1680.0 << 2240.0;
        QTest::newRow("c6 leaves plunges alone") << c6 << "ittolplungedmg" << 1360.0 << 2040.0 << 2720.0;
        QTest::newRow("crimson oni on combo slash")
            << oni << "aratakikesagiricomboslashdmg" << 1504.0 << 2256.0 << 3008.0;
        QTest::newRow("crimson oni on final slash")
            << oni << "aratakikesagirifinalslashdmg" << 1504.0 << 2256.0 << 3008.0;
        QTest::newRow("no crimson oni on saichimonji") << oni << "saichimonjislashdmg" << 1280.0 << 1920.0 << 2560.0;
        QTest::newRow("redhorn on hit 3") << redhorn << "ittohit3dmg" << 1344.0 << 2016.0 << 2688.0;
        QTest::newRow("redhorn on saichimonji") << redhorn << "saichimonjislashdmg" << 1536.0 << 2304.0 << 3072.0;
        QTest::newRow("no redhorn on plunge") << redhorn << "ittoplungedmg" << 1360.0 << 2040.0 << 2720.0;
        QTest::newRow("no redhorn on akaushi burst")
            << redhorn << "masatsuzetsugiakaushiburstdmg" << 1620.0 << 2430.0 << 3240.0;
        QTest::newRow("echoes on hit 4 with the usual share")
            << QVariantMap{{"echo4pc", true}} << "ittohit4dmg" << 1120.0 << 2272.704 << 3808.0;
        QTest::newRow("no echoes on a slash")
            << QVariantMap{{"echo4pc", true}} << "aratakikesagiricomboslashdmg" << 1280.0 << 1920.0 << 2560.0;
        QTest::newRow("yun jin on hit 2")
            << QVariantMap{{"yunjinqOn", true}} << "ittohit2dmg" << 1780.352 << 2670.528 << 3560.704;
        QTest::newRow("no yun jin on plunge")
            << QVariantMap{{"yunjinqOn", true}} << "ittoplungedmg" << 1360.0 << 2040.0 << 2720.0;
        QTest::newRow("hit below crit at CR 70")
            << QVariantMap{{"allCR", 70.0}} << "ittohit1dmg" << 1120.0 << 1904.0 << 2240.0;
        QTest::newRow("immune to geo, geo hit")
            << QVariantMap{{"enemyGeores", 0.0}, {"royaldescentOn", true}} << "ittohit1dmg" << 0.0 << 0.0 << 0.0;
        QTest::newRow("immune to geo, physical hit")
            << QVariantMap{{"enemyGeores", 0.0}} << "ittohit1dmg" << 1120.0 << 1680.0 << 2240.0;
    }

    void triples() { checkTriple(itto()); }

    void rows_data()
    {
        QTest::addColumn<bool>("descent");
        QTest::addColumn<QString>("ncColour");
        QTest::addColumn<QString>("cColour");
        QTest::newRow("physical") << false << swatchColor(Swatch::Grey, 500) << swatchColor(Swatch::Grey, 900);
        QTest::newRow("geo") << true << swatchColor(Swatch::Yellow, 600) << swatchColor(Swatch::Yellow, 800);
    }

    void rows()
    {
        QFETCH(bool, descent);
        QFETCH(QString, ncColour);
        QFETCH(QString, cColour);
        S s = itto();
        s.royaldescentOn = descent;
        s.saichimonjislashdmgpercent = 90.47;
        const CharacterPanels p = computedPanels(s);

        // One tile whose title is the two Arataki Kesagiri rows, upper then lower.
        QCOMPARE(p.normal.size(), 1u);
        const PanelEntry &tile = p.normal[0];
        QCOMPARE(tile.kind, PanelEntry::Kind::Tile);
        QCOMPARE(tile.row.label, QStringLiteral("Arataki Kesagiri Combo Slash:(100.0%)"));
        QCOMPARE(tile.row.values, s.aratakikesagiricomboslashdmg);
        QCOMPARE(tile.row.ncColour, ncColour);
        QCOMPARE(tile.titleBelow.size(), 1u);
        const DamageRow &lower = tile.titleBelow[0];
        QCOMPARE(lower.label, QStringLiteral("Arataki Kesagiri Final Slash:(100.0% )"));
        QCOMPARE(lower.values, s.aratakikesagirifinalslashdmg);
        QCOMPARE(lower.labelColour, kBlack);
        QCOMPARE(lower.cColour, cColour);
        QCOMPARE(tile.children.size(), 8u);
        QCOMPARE(tile.children[0].row.label, QStringLiteral("Saichimonji Slash:(90.47% )"));
        QCOMPARE(tile.children[0].row.values, s.saichimonjislashdmg);
        QCOMPARE(tile.children[4].row.label, QStringLiteral("4-Hit Damage:(100.0%)"));
        QCOMPARE(tile.children[4].row.values, s.ittohit4dmg);
        QCOMPARE(tile.children[4].row.expColour, descent ? swatchColor(Swatch::Yellow, 700)
                                                          : swatchColor(Swatch::Grey, 700));
        QCOMPARE(tile.children[7].row.values, s.ittohplungedmg);

        QCOMPARE(p.skill.size(), 3u);
        QCOMPARE(p.skill[0].row.label, QStringLiteral("Masatsu Zetsugi: Akaushi Burst DMG:(100.0%)"));
        QCOMPARE(p.skill[0].row.ncColour, swatchColor(Swatch::Yellow, 600));
        QCOMPARE(p.skill[1].kind, PanelEntry::Kind::Gap);
        QCOMPARE(p.skill[2].kind, PanelEntry::Kind::Text);
        QCOMPARE(p.skill[2].text, QStringLiteral("Masatsu Zetsugi: Akaushi Burst HP:(20000.0)"));
        QCOMPARE_REL(p.skill[2].barLength, 40.0);
        QCOMPARE(p.skill[2].barColour, swatchColor(Swatch::Grey, 900));
        QVERIFY(p.burst.empty());
    }

    void options()
    {
        const OptionControls o = characterUnit(u"itto")->optionControls();
        QCOMPARE(o.talents.size(), 2u);
        QCOMPARE(o.talents[0].field, QStringLiteral("royaldescentOn"));
        QCOMPARE(o.talents[1].field, QStringLiteral("bloodlineofthecrimsononiOn"));
        QVERIFY(o.talents[0].line == LineBreak::Own && o.talents[1].line == LineBreak::Own);
        QVERIFY(o.talents[0].selectedColor.isEmpty());
        QCOMPARE(o.constellation.size(), 1u);
        QCOMPARE(o.constellation[0].field, QStringLiteral("ittoc6On"));
        const Translate tr = [](const QString &k) { return k; };
        S mine = itto();
        mine.cons = 0;
        S other = characterFixture(QStringLiteral("eula"));
        for (const ControlDescriptor &c : {o.talents[1], o.constellation[0]}) {
            QVERIFY(isShown(c, mine));
            QVERIFY(!isShown(c, other));
        }
        QCOMPARE(composeLabel(o.constellation[0].label, mine, tr),
                 QStringLiteral("Constellation6: Charged Attacks Crit DMG +70%"));
    }
};

LUMIVANE_TEST(IttoTest)
#include "itto_test.moc"
