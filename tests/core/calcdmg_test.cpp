/*
 * Checks the damage calculation against figures worked out by hand. The main table names a setup,
 * a list of ratios with their stat types, an element and an attack kind; the test applies the
 * setup to a fresh fixture, builds the items and compares the non-crit, expected and crit results.
 * Most setups change one thing, so a failing row points at a single rule. Further tests cover the
 * choice of bonuses, the parsing of keys and the DEF factor on its own.
 */
#include "core/damage/damage.h"
#include "core/state/state.h"
#include "testregistry.h"

#include <QtTest>
#include <cmath>
#include <functional>

namespace {

// A relative margin around zero would itself be zero, so an expected 0 gets a small absolute
// margin instead.
bool relClose(double actual, double expected)
{
    if (expected == 0.0)
        return std::abs(actual) < 1e-12;
    return std::abs(actual - expected) <= 1e-9 * std::abs(expected);
}

// Level 40 against level 75 with a DEF reduction of 20: DEF factor
// 140 / (0.8 x 175 + 140) = 0.5, which the levels swapped (0.61) or the
// reduction left out (0.44) would not give.
// Every resistance multiplier 0.9, no DMG bonus, 1000 ATK, CR 50, CD 100, a
// custom weapon so no weapon addend applies.
MyHomePageState fixture()
{
    // The quill and Yun Jin stats are not set here. The addends 1972.35 and 1179.2 in the rows
    // rest on the defaults of MyHomePageState, and changing those defaults breaks the rows.
    MyHomePageState s;
    s.weapon = QStringLiteral("bow");
    s.level = 40;
    s.enemylv = 75;
    s.enemydefdebuff = 20;
    s.allatk = 1000;
    // DEF, HP and EM are chosen so that the weapon addends differ: 320 from Redhorn, 200 from
    // Moonglow and 160 from Hunter's Path, all at refinement 1. A mixed-up stat cannot give the
    // right sum by chance.
    s.alldef = 800;
    s.allHP = 20000;
    s.allEM = 100;
    s.allCR = 50;
    s.allCD = 100;
    s.weaponref = 1;
    // The pointers refer to the local state and are used before it is returned. A resistance
    // missing from the list would keep its default and shift the rows of that element.
    for (double *r : {&s.enemyPhysicalres, &s.enemyPyrores, &s.enemyHydrores, &s.enemyCryores,
                      &s.enemyElectrores, &s.enemyAnemores, &s.enemyGeores, &s.enemyDendrores})
        *r = 0.9;
    for (double *b : {&s.bonusPhysicalDMGpercent, &s.bonusPyroDMGpercent, &s.bonusHydroDMGpercent,
                      &s.bonusCryoDMGpercent, &s.bonusElectroDMGpercent, &s.bonusAnemoDMGpercent,
                      &s.bonusGeoDMGpercent, &s.bonusDendroDMGpercent, &s.bonusNormalATKDMGpercent,
                      &s.bonusChargedATKDMGpercent, &s.bonusPlungeATKDMGpercent, &s.bonusSkillDMGpercent,
                      &s.bonusBurstDMGpercent, &s.bonusDMGpercent})
        *b = 0.0;
    // Both catalyze addends start at zero, so electro and dendro hits have a plain base unless a
    // setup raises them.
    s.aggravatebaseDMG = 0;
    s.spreadbaseDMG = 0;
    s.echo4pc = false;
    s.yunjinqOn = false;
    s.shenheepressOn = false;
    s.shenheeholdOn = false;
    return s;
}

using Setup = std::function<void(MyHomePageState &)>;

// Names the changes a row can ask for, because a table column holds a string more easily than a
// function. The table is built once, on the first call, and each entry edits the state it is
// given, so no change carries over from one row to the next.
const QHash<QString, Setup> &setups()
{
    static const QHash<QString, Setup> table{
        {"plain", [](MyHomePageState &) {}},
        {"cr130", [](MyHomePageState &s) { s.allCR = 130; }},
        {"cr-95", [](MyHomePageState &s) { s.allCR = -95; }},
        {"cr100.5", [](MyHomePageState &s) { s.allCR = 100.5; }},
        {"cr0.5", [](MyHomePageState &s) { s.allCR = 0.5; }},
        {"echo", [](MyHomePageState &s) { s.echo4pc = true; }},
        {"hunterR1", [](MyHomePageState &s) { s.weapon = "hunter"; s.hunterpassiveOn = true; }},
        {"hunterR5", [](MyHomePageState &s) { s.weapon = "hunter"; s.hunterpassiveOn = true; s.weaponref = 5; }},
        {"hunterR1em137", [](MyHomePageState &s) { s.weapon = "hunter"; s.hunterpassiveOn = true; s.allEM = 137; }},
        {"hunterR3em137", [](MyHomePageState &s) { s.weapon = "hunter"; s.hunterpassiveOn = true; s.weaponref = 3; s.allEM = 137; }},
        {"hunterOff", [](MyHomePageState &s) { s.weapon = "hunter"; s.hunterpassiveOn = false; }},
        {"quillPress", [](MyHomePageState &s) { s.shenheepressOn = true; }},
        {"quillBoth", [](MyHomePageState &s) { s.shenheepressOn = true; s.shenheeholdOn = true; }},
        {"quillHold", [](MyHomePageState &s) { s.shenheeholdOn = true; }},
        {"quillLv99", [](MyHomePageState &s) { s.shenheepressOn = true; s.shenheelv = 99; }},
        {"immune", [](MyHomePageState &s) { s.enemyPyrores = 0; s.enemyPhysicalres = 0; }},
        {"yunjin", [](MyHomePageState &s) { s.yunjinqOn = true; }},
        {"yunjinLv20", [](MyHomePageState &s) { s.yunjinqOn = true; s.yunjinqlv = 20; }},
        {"yunjinParty9", [](MyHomePageState &s) { s.yunjinqOn = true; s.yunjinpartynum = 9; }},
        {"redhorn", [](MyHomePageState &s) { s.weapon = "redhorn"; }},
        {"moonglow", [](MyHomePageState &s) { s.weapon = "moonglow"; }},
        {"redhornR3", [](MyHomePageState &s) { s.weapon = "redhorn"; s.weaponref = 3; }},
        {"moonglowR3", [](MyHomePageState &s) { s.weapon = "moonglow"; s.weaponref = 3; }},
        {"def100", [](MyHomePageState &s) { s.enemydefdebuff = 100; }},
        {"def130", [](MyHomePageState &s) { s.enemydefdebuff = 130; }},
        {"bonuses", [](MyHomePageState &s) {
             // With these three a normal pyro hit gets 46.6 + 20 + 10 = 76.6 %, added up and not
             // multiplied, so the factor is 1.766. A hit of kind other misses the 20 and gets
             // 1.566.
             s.bonusPyroDMGpercent = 46.6;
             s.bonusNormalATKDMGpercent = 20;
             s.bonusDMGpercent = 10;
         }},
        {"aggravate", [](MyHomePageState &s) { s.aggravatebaseDMG = 500; s.spreadbaseDMG = 700; }},
    };
    return table;
}

} // namespace

class CalcDmgTest : public QObject {
    Q_OBJECT

private slots:
    void threeVersions_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QList<double>>("ratios");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("nc");
        QTest::addColumn<double>("exp");
        QTest::addColumn<double>("c");

        // Ratios and types are parallel lists: the first ratio belongs to the first type. This
        // pair means 100 % of ATK, a base of 1000.
        const QList<double> r100{100};
        const QStringList atk{"allatk"};
        // nc = B x 0.5 x 0.9; exp = nc x 1.5 (CR 50, CD 100); c = nc x 2.
        QTest::newRow("one ATK term, kind other") << "plain" << r100 << atk << "physical" << "other" << 450.0 << 675.0 << 900.0;
        // At a capped rate the expectation equals the crit, 450 x 2.
        QTest::newRow("crit rate 130 caps at 100") << "cr130" << r100 << atk << "physical" << "other" << 450.0 << 900.0 << 900.0;
        // The floor acts on the expectation alone, which drops to the non-crit figure; the crit
        // stays at 900.
        QTest::newRow("crit rate -95 floors at 0") << "cr-95" << r100 << atk << "physical" << "other" << 450.0 << 450.0 << 900.0;
        // Just past the cap and just above the floor: the bounds themselves.
        QTest::newRow("crit rate 100.5 caps at 100") << "cr100.5" << r100 << atk << "physical" << "other" << 450.0 << 900.0 << 900.0;
        // The rate is in percent and keeps its fraction: 1 + 0.005 x 1 = 1.005, and 450 x 1.005 =
        // 452.25.
        QTest::newRow("crit rate 0.5 counts") << "cr0.5" << r100 << atk << "physical" << "other" << 450.0 << 452.25 << 900.0;
        // Echoes adds nothing / 35.28 % / 70 % of ATK, by mode.
        QTest::newRow("echo 4pc on a normal hit") << "echo" << r100 << atk << "physical" << "normal" << 450.0 << 1352.8 * 0.675 << 1700 * 0.9;
        // The addend depends on the attack kind. In the row above it also depends on the mode, so
        // there the crit, 1530, is more than twice the non-crit 450.
        QTest::newRow("echo 4pc ignores skills") << "echo" << r100 << atk << "physical" << "skill" << 450.0 << 675.0 << 900.0;
        // Hunter's Path: (120 + 40 R) % of EM 100 on charged attacks.
        QTest::newRow("hunter R1 charged") << "hunterR1" << r100 << atk << "physical" << "charged" << 1160 * 0.45 << 1160 * 0.675 << 1160 * 0.9;
        // At R5 the share is 120 + 200 = 320 %, which is 320 points from EM 100.
        QTest::newRow("hunter R5 charged") << "hunterR5" << r100 << atk << "physical" << "charged" << 1320 * 0.45 << 1320 * 0.675 << 1320 * 0.9;
        // EM 137: 219.2 at R1, 328.8 at R3; whole-number arithmetic would drop the tenths.
        QTest::newRow("hunter R1 charged, EM 137") << "hunterR1em137" << r100 << atk << "physical" << "charged" << 1219.2 * 0.45 << 1219.2 * 0.675 << 1219.2 * 0.9;
        QTest::newRow("hunter R3 charged, EM 137") << "hunterR3em137" << r100 << atk << "physical" << "charged" << 1328.8 * 0.45 << 1328.8 * 0.675 << 1328.8 * 0.9;
        // The passive is on but the hit is not a charged one, so nothing is added.
        QTest::newRow("hunter R1 normal hit") << "hunterR1" << r100 << atk << "physical" << "normal" << 450.0 << 675.0 << 900.0;
        QTest::newRow("hunter passive off") << "hunterOff" << r100 << atk << "physical" << "charged" << 450.0 << 675.0 << 900.0;
        // Quills: 2700 x 73.05 / 100 = 1972.35 on cryo hits, once.
        QTest::newRow("quill press") << "quillPress" << r100 << atk << "cryo" << "other" << 2972.35 * 0.45 << 2972.35 * 0.675 << 2972.35 * 0.9;
        // Either switch is enough to turn the addend on. With both set it still counts once: the
        // base is 2972.35, not 4944.7.
        QTest::newRow("quill press and hold, once") << "quillBoth" << r100 << atk << "cryo" << "other" << 2972.35 * 0.45 << 2972.35 * 0.675 << 2972.35 * 0.9;
        QTest::newRow("quill hold alone") << "quillHold" << r100 << atk << "cryo" << "other" << 2972.35 * 0.45 << 2972.35 * 0.675 << 2972.35 * 0.9;
        QTest::newRow("cryo without quills") << "plain" << r100 << atk << "cryo" << "other" << 450.0 << 675.0 << 900.0;
        QTest::newRow("quill only on cryo") << "quillBoth" << r100 << atk << "pyro" << "other" << 450.0 << 675.0 << 900.0;
        // Level 99 has no table entry. The addend falls away, and the result stays the ordinary
        // 450 and not NaN.
        QTest::newRow("quill level off the table adds nothing") << "quillLv99" << r100 << atk << "cryo" << "other" << 450.0 << 675.0 << 900.0;
        // A resistance multiplier of 0 wipes out all three modes, whatever the base is.
        QTest::newRow("immune enemy") << "immune" << r100 << atk << "physical" << "normal" << 0.0 << 0.0 << 0.0;
        QTest::newRow("empty list, no addend") << "plain" << QList<double>{} << QStringList{} << "physical" << "other" << 0.0 << 0.0 << 0.0;
        // The addend joins the base separately from the items, so a hit without any item still
        // deals 1972.35 x 0.45.
        QTest::newRow("empty list, quill alone") << "quillPress" << QList<double>{} << QStringList{} << "cryo" << "other" << 1972.35 * 0.45 << 1972.35 * 0.675 << 1972.35 * 0.9;
        // Half of DEF 800 is a base of 400, and 400 x 0.45 = 180.
        QTest::newRow("alldef term, ratio 50") << "plain" << QList<double>{50} << QStringList{"alldef"} << "geo" << "other" << 180.0 << 270.0 << 360.0;
        // 1 % of HP gives 200 and 100 % of EM gives 100. The "fix" entry is no percentage, its 50
        // is added as it stands, so the base is 350.
        QTest::newRow("HP, EM and fix terms") << "plain" << QList<double>{1, 100, 50} << QStringList{"allHP", "allEM", "fix"} << "geo" << "other" << 350 * 0.45 << 350 * 0.675 << 350 * 0.9;
        // The known term before the unknown one still counts, so the base stays at 1000.
        QTest::newRow("unknown type adds nothing") << "plain" << QList<double>{100, 50} << QStringList{"allatk", "bogus"} << "physical" << "other" << 450.0 << 675.0 << 900.0;
        // Yun Jin: 2000 x (51.46 + 7.5) / 100 = 1179.2 on normal hits.
        QTest::newRow("yun jin normal") << "yunjin" << r100 << atk << "physical" << "normal" << 2179.2 * 0.45 << 2179.2 * 0.675 << 2179.2 * 0.9;
        QTest::newRow("yun jin charged") << "yunjin" << r100 << atk << "physical" << "charged" << 450.0 << 675.0 << 900.0;
        // The two tables are read independently. Without a level entry the party part remains:
        // 2000 x 7.5 / 100 = 150.
        QTest::newRow("yun jin level off the table") << "yunjinLv20" << r100 << atk << "physical" << "normal" << 1150 * 0.45 << 1150 * 0.675 << 1150 * 0.9;
        // Here the level part remains: 2000 x 51.46 / 100 = 1029.2.
        QTest::newRow("yun jin party off the table") << "yunjinParty9" << r100 << atk << "physical" << "normal" << 2029.2 * 0.45 << 2029.2 * 0.675 << 2029.2 * 0.9;
        // Redhorn: 40 % of DEF 800 (R1) on normal and charged; Moonglow: 1 % of HP 20000 (R1) on normal.
        QTest::newRow("redhorn normal") << "redhorn" << r100 << atk << "geo" << "normal" << 1320 * 0.45 << 1320 * 0.675 << 1320 * 0.9;
        QTest::newRow("redhorn charged") << "redhorn" << r100 << atk << "geo" << "charged" << 1320 * 0.45 << 1320 * 0.675 << 1320 * 0.9;
        // Plunging attacks get nothing from Redhorn, unlike the two kinds above.
        QTest::newRow("redhorn plunge") << "redhorn" << r100 << atk << "geo" << "plunge" << 450.0 << 675.0 << 900.0;
        // R3: Redhorn 60 % of DEF, Moonglow 2 % of HP.
        QTest::newRow("redhorn R3 charged") << "redhornR3" << r100 << atk << "geo" << "charged" << 1480 * 0.45 << 1480 * 0.675 << 1480 * 0.9;
        // 2 % of HP 20000 is 400. Refinement raises the share by 0.5 points per step from 1 %.
        QTest::newRow("moonglow R3 normal") << "moonglowR3" << r100 << atk << "hydro" << "normal" << 1400 * 0.45 << 1400 * 0.675 << 1400 * 0.9;
        QTest::newRow("moonglow normal") << "moonglow" << r100 << atk << "hydro" << "normal" << 1200 * 0.45 << 1200 * 0.675 << 1200 * 0.9;
        // DEF reduction 100 % leaves only 140 / (0 + 140) = 1; above 100 % is held there.
        QTest::newRow("def reduction 100") << "def100" << r100 << atk << "physical" << "other" << 900.0 << 1350.0 << 1800.0;
        // Without the clamp the enemy's term would be -0.3 x 175 = -52.5 and the factor 140 / 87.5
        // = 1.6, so more than full damage.
        QTest::newRow("def reduction 130 clamps") << "def130" << r100 << atk << "physical" << "other" << 900.0 << 1350.0 << 1800.0;
        QTest::newRow("element, kind and general bonus") << "bonuses" << r100 << atk << "pyro" << "normal" << 1.766 * 450 << 1.766 * 675 << 1.766 * 900;
        QTest::newRow("kind bonus not on other") << "bonuses" << r100 << atk << "pyro" << "other" << 1.566 * 450 << 1.566 * 675 << 1.566 * 900;
        // The setup fills both catalyze addends, 500 and 700. Electro takes the first, dendro the
        // second and anemo neither, which shows that the element chooses.
        QTest::newRow("aggravate on electro") << "aggravate" << r100 << atk << "electro" << "skill" << 1500 * 0.45 << 1500 * 0.675 << 1500 * 0.9;
        QTest::newRow("spread on dendro") << "aggravate" << r100 << atk << "dendro" << "burst" << 1700 * 0.45 << 1700 * 0.675 << 1700 * 0.9;
        QTest::newRow("no catalyze addend on anemo") << "aggravate" << r100 << atk << "anemo" << "skill" << 450.0 << 675.0 << 900.0;
    }

    void threeVersions()
    {
        QFETCH(QString, setup);
        QFETCH(QList<double>, ratios);
        QFETCH(QStringList, types);
        QFETCH(QString, element);
        QFETCH(QString, kind);
        QFETCH(double, nc);
        QFETCH(double, exp);
        QFETCH(double, c);

        MyHomePageState s = fixture();
        // Looking up a missing name gives an empty function, and calling that throws. This check
        // turns a misspelt setup into an ordinary failure.
        QVERIFY(setups().contains(setup));
        setups().value(setup)(s);
        QList<BaseSectionItem> items;
        // The types are indexed by the length of the ratios, so a row needs at least as many types
        // as ratios.
        for (int i = 0; i < ratios.size(); ++i)
            items.append(BaseSectionItem(ratios[i], types[i]));
        const auto e = elementFromKey(element);
        const auto k = attackKindFromKey(kind);
        // Both optionals are dereferenced below, so a row with an unknown element or kind has to
        // stop here.
        QVERIFY(e && k);

        // The two arrays share the order NC, Exp, C, and the index in the failure message follows
        // it: mode 1 is the expectation.
        const double got[] = {calcDMG(s, items, *e, *k, CritMode::NC), calcDMG(s, items, *e, *k, CritMode::Exp),
                              calcDMG(s, items, *e, *k, CritMode::C)};
        const double want[] = {nc, exp, c};
        for (int i = 0; i < 3; ++i)
            QVERIFY2(relClose(got[i], want[i]),
                     qPrintable(QStringLiteral("mode %1: got %2, want %3").arg(i).arg(got[i], 0, 'g', 17).arg(want[i], 0, 'g', 17)));
    }

    // Every element and kind its own bonus, each a different figure: a hit
    // takes its element's and its kind's and no other.
    void bonusOfItsElementAndKind_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("bonus");
        const char *elements[] = {"physical", "pyro", "hydro", "cryo", "electro", "anemo", "geo", "dendro"};
        // Physical expects 11, pyro 12 and so on up to dendro with 18. Kind other has no bonus of
        // its own, so the element's figure stands alone.
        for (int i = 0; i < 8; ++i)
            QTest::newRow(elements[i]) << elements[i] << "other" << 11.0 + i;
        const char *kinds[] = {"normal", "charged", "plunge", "skill", "burst"};
        // Each kind is tried on a physical hit, so the physical 11 is part of the sum: normal
        // expects 11 + 21 = 32, burst 11 + 25 = 36.
        for (int i = 0; i < 5; ++i)
            QTest::newRow(kinds[i]) << "physical" << kinds[i] << 11.0 + 21 + i;
    }

    void bonusOfItsElementAndKind()
    {
        QFETCH(QString, element);
        QFETCH(QString, kind);
        QFETCH(double, bonus);
        MyHomePageState s = fixture();
        // The order has to match the element names in the data function, since the row's figure
        // and the field are linked by index only. The same holds for the kinds below.
        double *elementBonuses[] = {&s.bonusPhysicalDMGpercent, &s.bonusPyroDMGpercent, &s.bonusHydroDMGpercent,
                                    &s.bonusCryoDMGpercent, &s.bonusElectroDMGpercent, &s.bonusAnemoDMGpercent,
                                    &s.bonusGeoDMGpercent, &s.bonusDendroDMGpercent};
        for (int i = 0; i < 8; ++i)
            *elementBonuses[i] = 11 + i;
        double *kindBonuses[] = {&s.bonusNormalATKDMGpercent, &s.bonusChargedATKDMGpercent,
                                 &s.bonusPlungeATKDMGpercent, &s.bonusSkillDMGpercent, &s.bonusBurstDMGpercent};
        for (int i = 0; i < 5; ++i)
            *kindBonuses[i] = 21 + i;
        const auto e = elementFromKey(element);
        const auto k = attackKindFromKey(kind);
        QVERIFY(e && k);
        const double got = calcDMG(s, {BaseSectionItem(100.0)}, *e, *k, CritMode::NC);
        // A normal hit, for example, gives 450 x 1.32 = 594. A bonus read from another field gives
        // a different total.
        QVERIFY2(relClose(got, 450 * (1 + bonus / 100)), qPrintable(QString::number(got, 'g', 17)));
    }

    // The bars take their colour from the element's key: every element has
    // its own, read back as that element.
    void everyElementKeyReadsBack()
    {
        // The list is written out by hand, so an element added to the enum has to be added here
        // too.
        for (Element e : {Element::Physical, Element::Pyro, Element::Hydro, Element::Cryo, Element::Electro,
                          Element::Anemo, Element::Geo, Element::Dendro})
            QCOMPARE(elementFromKey(elementKey(e)), std::optional<Element>(e));
    }

    void itemFromRatioScalesAtk()
    {
        // A ratio without a type stands for ATK, which the rows with one-argument items rely on.
        const BaseSectionItem item(150.0);
        QCOMPARE(item.type, QStringLiteral("allatk"));
        MyHomePageState s = fixture();
        QVERIFY(relClose(calcDMG(s, {item}, Element::Physical, AttackKind::Other, CritMode::NC), 1500 * 0.45));
    }

    void unknownElementHasNoResult()
    {
        MyHomePageState s = fixture();
        // This overload takes the element as a key and returns an optional: an unknown key gives
        // no value, which a caller can tell apart from a hit of 0.
        QVERIFY(!calcDMG(s, {BaseSectionItem(100.0)}, u"diy", AttackKind::Other, CritMode::NC).has_value());
        QVERIFY(relClose(*calcDMG(s, {BaseSectionItem(100.0)}, u"pyro", AttackKind::Other, CritMode::NC), 450.0));
    }

    void keysParse_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("isKind");
        QTest::addColumn<bool>("isMode");
        QTest::addColumn<bool>("isElement");
        QTest::newRow("normal") << "normal" << true << false << false;
        QTest::newRow("other") << "other" << true << false << false;
        QTest::newRow("exp") << "exp" << false << true << false;
        QTest::newRow("dendro") << "dendro" << false << false << true;
        // Keys are matched with their case, so a capitalised name is not an element.
        QTest::newRow("capitalised") << "Pyro" << false << false << false;
        QTest::newRow("diy") << "diy" << false << false << false;
    }

    void keysParse()
    {
        QFETCH(QString, key);
        QFETCH(bool, isKind);
        QFETCH(bool, isMode);
        QFETCH(bool, isElement);
        QCOMPARE(attackKindFromKey(key).has_value(), isKind);
        QCOMPARE(critModeFromKey(key).has_value(), isMode);
        QCOMPARE(elementFromKey(key).has_value(), isElement);
        // Only elements are turned back into their key here; kinds and modes are just parsed.
        if (isElement)
            QCOMPARE(elementKey(*elementFromKey(key)).toString(), key);
    }

    void defFactorVariants_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("enemylv");
        // Reduction is in percent, the ignored share is a fraction: 30.0 means 30 %, 0.6 means 60
        // %.
        QTest::addColumn<double>("reduction");
        QTest::addColumn<double>("ignored");
        QTest::addColumn<double>("expected");
        QTest::newRow("equal levels") << 90 << 90 << 0.0 << 0.0 << 0.5;
        // The factor is (level + 100) / ((enemy level + 100) x (1 - reduction) x (1 - ignored) +
        // level + 100), here 180 / (195 + 180). Unequal levels are needed to notice a swap of the
        // two.
        QTest::newRow("character below the enemy") << 80 << 95 << 0.0 << 0.0 << 180.0 / 375.0;
        QTest::newRow("character above the enemy") << 90 << 70 << 0.0 << 0.0 << 190.0 / 360.0;
        // Reduction and ignored share both act on the enemy's term only: 0.7 x 185 x 0.4.
        QTest::newRow("reduction and ignored share, unequal levels") << 70 << 85 << 30.0 << 0.6 << 170.0 / 221.8;
        // The enemy's 190 shrinks to 76, so the sum is 266.
        QTest::newRow("60% ignored") << 90 << 90 << 0.0 << 0.6 << 190.0 / 266.0;
        QTest::newRow("half reduction") << 80 << 80 << 50.0 << 0.0 << 180.0 / 270.0;
        QTest::newRow("reduction above 100 clamps") << 90 << 90 << 130.0 << 0.0 << 1.0;
        // A negative reduction does not strengthen the enemy; unclamped it would give 190 / (228 +
        // 190), about 0.45.
        QTest::newRow("negative reduction clamps") << 90 << 90 << -20.0 << 0.0 << 0.5;
    }

    void defFactorVariants()
    {
        QFETCH(int, level);
        QFETCH(int, enemylv);
        QFETCH(double, reduction);
        QFETCH(double, ignored);
        QFETCH(double, expected);
        QVERIFY(relClose(defFactor(level, enemylv, reduction, ignored), expected));
    }
};

LUMIVANE_TEST(CalcDmgTest)
#include "calcdmg_test.moc"
