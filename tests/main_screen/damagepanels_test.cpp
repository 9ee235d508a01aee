/*
 * Feeds hand-made or fixture-built states to the damage-panel code and compares the returned
 * titles, blocks, colours, texts and bar lengths with known values. Most tests are data-driven: Qt
 * Test runs the slot ending in _data first, then the slot of the same name once for each row. A
 * state has to be complete before the panels are asked for, so inputs are set and the build or
 * reaction pass is run before damagePanels, weaponProcItems or reactionBlocks. The last two tests
 * go one step further and flatten the items into role-indexed rows with damagePanelRows, where a
 * set of keys decides which tiles are open.
 */
#include "characterfixture.h"
#include "core/format/format.h"
#include "core/palette.h"
#include "main_screen/panels/damagepanels.h"
#include "main_screen/stats/buildpass.h"
#include "main_screen/stats/reactions.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>
#include <algorithm>

namespace {

// Level 90, every resistance multiplier 0.9, no set bonuses.
MyHomePageState reactionFixture(int em)
{
    MyHomePageState s;
    s.level = 90;
    s.allEM = em;
    // The set flags are cleared by hand so that the expected percentages depend on elemental
    // mastery alone, whatever values a fresh state starts with.
    s.thunderbird4pc = false;
    s.witch4pc = false;
    s.oceanhued4pc = false;
    // The list holds pointers to the members, so writing through r changes s itself. One shared
    // multiplier lets the expected numbers ignore which element a reaction deals.
    for (double *r : {&s.enemyPhysicalres, &s.enemyPyrores, &s.enemyHydrores, &s.enemyCryores,
                      &s.enemyElectrores, &s.enemyAnemores, &s.enemyGeores, &s.enemyDendrores})
        *r = 0.9;
    // Has to come after all the inputs above: the reaction results are stored in s, and changing
    // mastery or a resistance later would leave them out of date.
    computeReactions(s);
    return s;
}

// Finds a block by its key instead of its position, so the value tests don't depend on the display
// order. The pointer goes into the caller's vector and is valid only while that vector lives
// unchanged.
const ReactionBlock *blockOf(const std::vector<ReactionBlock> &blocks, const QString &key)
{
    for (const ReactionBlock &b : blocks)
        if (b.key == key)
            return &b;
    // An unknown key gives null, which the caller has to check before it reads the block.
    return nullptr;
}

// Gaps are included as well as blocks and tiles, so the list has one entry for each item, in panel
// order. weaponProcRows relies on this when it compares the tail of a panel.
QStringList keysOf(const std::vector<DamagePanelItem> &items)
{
    QStringList keys;
    for (const DamagePanelItem &i : items)
        keys << i.key;
    return keys;
}

} // namespace

class DamagePanelsTest : public QObject {
    Q_OBJECT

private slots:
    // itto and xiao are the characters here without a burst panel; the others must have one.
    void panelsPerCharacter_data()
    {
        // The column names and types have to match the QFETCH calls in the test, and each row
        // streams its values in the order the columns are added.
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("burst");
        QTest::addColumn<bool>("ownRows"); // the character's unit lays out rows
        QTest::newRow("ganyu") << "ganyu" << true << true;
        QTest::newRow("yoimiya") << "yoimiya" << true << true;
        QTest::newRow("hutao") << "hutao" << true << true;
        QTest::newRow("itto") << "itto" << false << true;
        QTest::newRow("xiao") << "xiao" << false << true;
        QTest::newRow("eula") << "eula" << true << true;
    }
    void panelsPerCharacter()
    {
        QFETCH(QString, character);
        QFETCH(bool, burst);
        QFETCH(bool, ownRows);
        // No build pass is run: which panels and rows exist follows from the character and weapon,
        // so the computed damage is not needed here.
        MyHomePageState s = characterFixture(character);
        // This weapon adds no proc rows of its own (see the "none" row of weaponProcRows), so
        // everything found in the normal panel has to come from the character.
        s.weapon = QStringLiteral("amos");
        const DamagePanels p = damagePanels(s, Translations::identity());
        QCOMPARE(p.normal.title, QStringLiteral("Normal ATK DMG Panel"));
        QCOMPARE(p.skill.title, QStringLiteral("Elemental Skill Panel"));
        QCOMPARE(p.reactionsTitle, QStringLiteral("Elemental Reactions Panel"));
        // The optional panel and hasBurstPanel answer the same question in two places and have to
        // agree. A failed comparison leaves the test, which also protects the dereference below.
        QCOMPARE(p.burst.has_value(), burst);
        QCOMPARE(hasBurstPanel(character), burst);
        if (burst)
            QCOMPARE(p.burst->title, QStringLiteral("Elemental Burst Panel"));
        QCOMPARE(!p.normal.items.empty(), ownRows);
        QCOMPARE(!p.skill.items.empty(), ownRows);
        // Row keys start with the character's key and a slash, as in "ganyu/burst/0", which keeps
        // the rows of different characters apart. The message prints the offending key.
        for (const DamagePanelItem &item : p.normal.items)
            QVERIFY2(item.key.startsWith(character + u'/'), qPrintable(item.key));
        QCOMPARE(p.captions.nonCrit, QStringLiteral("Non-Crit:"));
    }

    // A unit's rows become damage blocks with the values of their triples,
    // bars scaled by damagebarscale; a tile keeps its rows below its title.
    void rowsBecomeBlocks()
    {
        // ganyu is used because it has a burst panel, so p.burst may be dereferenced below without
        // a further check.
        MyHomePageState s = characterFixture(QStringLiteral("ganyu"));
        // Fills in the damage triples that the rows are built from, so it has to run before
        // damagePanels and before the expected values are read from s.
        runBuildPass(s, 0);
        // A bar is value / 50 x scale / 10 long. With scale 5 the factor is 0.5, so a hit of 2000
        // would give 2000 / 50 x 0.5 = 20.
        s.damagebarscale = 5;
        const DamagePanels p = damagePanels(s, Translations::identity());
        // Calling front() on an empty vector is undefined, so the test stops here if the unit laid
        // out nothing.
        QVERIFY(!p.burst->items.empty());
        // A reference into p, so p has to stay alive and unchanged for the rest of the test.
        const DamagePanelItem &tile = p.burst->items.front();
        QCOMPARE(tile.kind, DamagePanelItem::Kind::Tile);
        QCOMPARE(tile.key, QStringLiteral("ganyu/burst/0"));
        // The comparison ends at the opening bracket, which leaves the percentage behind it free
        // to vary with the fixture's talent levels.
        QVERIFY(tile.block.label.startsWith(QStringLiteral("Celestial Shower/per Ice Shard:(")));
        QCOMPARE_REL(tile.block.c.value, s.celestialshowerdmg.c);
        QCOMPARE_REL(tile.block.c.length, s.celestialshowerdmg.c / 50 * 0.5);
        QCOMPARE(tile.block.nc.text, formatOneDecimal(s.celestialshowerdmg.nc));
        // The tile's shades run from light for a non-critical hit (200) to dark for a critical one
        // (600), both taken from the same swatch.
        QCOMPARE(tile.block.nc.colour, swatchColor(Swatch::LightBlue, 200));
        QCOMPARE(tile.block.c.colour, swatchColor(Swatch::LightBlue, 600));
        // The count is written as std::size_t because QCOMPARE wants both sides to have the same
        // type.
        QCOMPARE(tile.children.size(), std::size_t(1));
        QCOMPARE(tile.children.front().kind, DamagePanelItem::Kind::Block);
        QVERIFY(tile.children.front().block.label.startsWith(QStringLiteral("Melt:(")));
    }

    void weaponProcRows_data()
    {
        QTest::addColumn<QString>("weapon");
        QTest::addColumn<int>("ref");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("labels"); // "" stands for a gap
        // Heights of the gaps, in the order in which the gap entries appear in labels.
        QTest::addColumn<QList<double>>("gaps");
        // A weapon without a proc has to give an empty list, not a block with a zero value.
        QTest::newRow("none") << "amos" << 1 << "" << QStringList{} << QList<double>{};
        // The harp, blade and spine rows name the passive switch that the test turns on for them.
        // The other weapons list their rows without one of these switches.
        QTest::newRow("harp") << "skywardharp" << 3 << "skywardharppassiveOn"
                              << QStringList{"Echoing Ballad Physical AoE:(125%)"} << QList<double>{};
        QTest::newRow("blade") << "skywardblade" << 2 << "skywardbladepassive2On"
                               << QStringList{"Sky-Piercing Fang additional ATK:(25%)"} << QList<double>{};
        QTest::newRow("spine") << "skywardspine" << 5 << "skywardspinepassive2On"
                               << QStringList{"Black Wing Vacuum Blade AoE:(100%)"} << QList<double>{};
        // 80% at refinement 1 and 60% at refinement 0 in the last row both fit 60 + 20 x
        // refinement.
        QTest::newRow("pride") << "skywardpride" << 1 << "" << QStringList{"Vacuum Blade:(80%)"} << QList<double>{};
        QTest::newRow("atlas") << "skywardatlas" << 1 << ""
                               << QStringList{"Skyward AtlasPhysical DMG:(160%)"} << QList<double>{};
        // Two blocks with a gap between them: the plain hit first, then the stronger one against
        // targets affected by Cryo. Dragonspine below has the same layout with a gap of 10 instead
        // of 5.
        QTest::newRow("snowtomb r5") << "snowtomb" << 5 << ""
                                     << QStringList{"Everfrost Icicle:(140%)", "",
                                                    "Everfrost Icicle(Affected by Cryo):(360%)"}
                                     << QList<double>{5.0};
        QTest::newRow("sealord") << "sealord" << 2 << "" << QStringList{"a huge onrush of tuna:(125%)"}
                                 << QList<double>{};
        QTest::newRow("hunt") << "theviridescenthunt" << 4 << "" << QStringList{"The Viridescent HuntDMG:(70%)"}
                              << QList<double>{};
        QTest::newRow("dragonspine") << "dragonspine" << 1 << ""
                                     << QStringList{"Dragon Spine:(80%)", "", "Dragon SpineCryo:(200%)"}
                                     << QList<double>{10.0};
        QTest::newRow("crescent") << "crescentpike" << 3 << "" << QStringList{"Crescent Pike:(30%)"}
                                  << QList<double>{};
        // Out-of-range refinements follow the same linear rule.
        QTest::newRow("pride r0") << "skywardpride" << 0 << "" << QStringList{"Vacuum Blade:(60%)"}
                                  << QList<double>{};
    }
    void weaponProcRows()
    {
        QFETCH(QString, weapon);
        QFETCH(int, ref);
        QFETCH(QString, flag);
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, gaps);
        MyHomePageState s = characterFixture(QStringLiteral("eula"));
        s.weapon = weapon;
        s.weaponref = ref;
        // A row names at most one flag, so no more than one of these three passives is on in a
        // run.
        s.skywardharppassiveOn = flag == u"skywardharppassiveOn";
        s.skywardbladepassive2On = flag == u"skywardbladepassive2On";
        s.skywardspinepassive2On = flag == u"skywardspinepassive2On";
        // Triples are in the order non-crit, expected, crit. The three numbers differ so that a
        // mix-up between them would show in the checks on 1500 and 2000 below.
        s.vacuumbladedmg = {1000, 1500, 2000};
        s.everfrosticedmg = {3000, 4500, 6000};
        // Scale 10 makes the scale factor 1, so a bar is simply value / 50 long.
        s.damagebarscale = 10;

        const std::vector<DamagePanelItem> items = weaponProcItems(s, Translations::identity());
        QStringList got;
        QList<double> gotGaps;
        for (const DamagePanelItem &item : items) {
            // A gap has no label or colours to check, so it is recorded as an empty string that
            // holds its place in the order, and its height goes into a separate list.
            if (item.kind == DamagePanelItem::Kind::Gap) {
                got << QString();
                gotGaps << item.gapHeight;
                continue;
            }
            QCOMPARE(item.kind, DamagePanelItem::Kind::Block);
            // Weapon procs are drawn in black and grey whatever the character's element, in shades
            // 500, 700 and 900 from non-crit to crit.
            QCOMPARE(item.block.labelColour, kBlack);
            QCOMPARE(item.block.nc.colour, swatchColor(Swatch::Grey, 500));
            QCOMPARE(item.block.exp.colour, swatchColor(Swatch::Grey, 700));
            QCOMPARE(item.block.c.colour, swatchColor(Swatch::Grey, 900));
            got << item.block.label;
        }
        // Compares texts, order and number of rows at once. It also shows that items is not empty
        // before front() and back() are used for the two weapons below.
        QCOMPARE(got, labels);
        QCOMPARE(gotGaps, gaps);
        // The expected value is the middle number of the triple, 1500, and the crit bar is 2000 /
        // 50 = 40 long.
        if (weapon == u"skywardpride") {
            QCOMPARE(items.front().block.exp.text, QStringLiteral("1500.0"));
            QCOMPARE_REL(items.front().block.c.length, 40.0);
        }
        if (weapon == u"snowtomb")
            QCOMPARE(items.back().block.c.text, QStringLiteral("6000.0"));

        // They close the normal-attack panel, after the character's rows.
        MyHomePageState g = s;
        // Works on a copy with another character, so the items computed above still belong to the
        // original state. The weapon and its switches carry over, so the same proc rows are due.
        g.currentcharacter = QStringLiteral("ganyu");
        const DamagePanels p = damagePanels(g, Translations::identity());
        const QStringList keys = keysOf(p.normal.items);
        // Takes as many keys from the end of the panel as there are labels: three for snowtomb,
        // none for a weapon without a proc, where both sides are empty.
        QCOMPARE(keys.mid(keys.size() - labels.size()), keysOf(items));
        // Strictly more rows than the weapon gives, which shows that the character's own rows are
        // still there, even when the weapon adds nothing.
        QVERIFY(p.normal.items.size() > items.size());
    }

    void reactionBlocksAtKnownMastery_data()
    {
        QTest::addColumn<int>("em");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("colour");
        // Lengths come from the unrounded damage divided by 50, not from the rounded text:
        // superconduct at mastery 100 shows 1146.5 but is drawn from 1146.4714.
        QTest::addColumn<double>("length");
        // Green uses shade 500 while the other colours use 400.
        const QString grey = swatchColor(Swatch::Grey, 400), lightBlue = swatchColor(Swatch::LightBlue, 400),
                      red = swatchColor(Swatch::Red, 400), blue = swatchColor(Swatch::Blue, 400),
                      purple = swatchColor(Swatch::Purple, 400), green = swatchColor(Swatch::Green, 500);
        // Level 90 gives a base of 723; every resistance multiplier is 0.9.
        QTest::newRow("superconduct 0") << 0 << "superconduct" << "Superconduct:(100.0%)" << "dmg" << "DMG:"
                                        << "650.7" << lightBlue << 650.7 / 50;
        // 723 x 4.0 x 0.9 = 2602.8, and the bar is 2602.8 / 50 = 52.056 long.
        QTest::newRow("overloaded 0") << 0 << "overloaded" << "Overloaded:(400.0%)" << "dmg" << "DMG:" << "2602.8"
                                      << red << 2602.8 / 50;
        // The text states two ticks, but the value and the bar stand for a single one: 723 x 2.4 x
        // 0.9 = 1561.68.
        QTest::newRow("electro-charged 0") << 0 << "electrocharged" << "Electro-Charged:(240.0% × 2)" << "dmg"
                                           << "DMG:" << "1561.7 × 2" << purple << 1561.68 / 50;
        QTest::newRow("shattered 0") << 0 << "shattered" << "Shattered:(100.0%)" << "dmg" << "DMG:" << "1952.1"
                                     << grey << 1952.1 / 50;
        QTest::newRow("hyperbloom 0") << 0 << "hyperbloom" << "Hyperbloom:(600.0%)" << "dmg" << "DMG:" << "3904.2"
                                      << green << 3904.2 / 50;
        // EM 100: every transformative percent is 100 x (1 + 16 x 100 / 2100).
        QTest::newRow("superconduct 100") << 100 << "superconduct" << "Superconduct:(176.2%)" << "dmg" << "DMG:"
                                          << "1146.5" << lightBlue << 1146.4714285714285 / 50;
        // The mastery factor is 1 + 1600 / 2100 = 1.7619, so 400% becomes 704.8% and the damage
        // 2602.8 x 1.7619 = 4585.9.
        QTest::newRow("overloaded 100") << 100 << "overloaded" << "Overloaded:(704.8%)" << "dmg" << "DMG:"
                                        << "4585.9" << red << 4585.885714285714 / 50;
        QTest::newRow("bloom 100") << 100 << "bloom" << "Bloom:(704.8%)" << "dmg" << "DMG:" << "4585.9" << green
                                   << 4585.885714285714 / 50;
        QTest::newRow("burgeon 100") << 100 << "burgeon" << "Burgeon:(1057.1%)" << "dmg" << "DMG:" << "6878.8"
                                     << green << 6878.828571428571 / 50;
        QTest::newRow("electro-charged 100") << 100 << "electrocharged" << "Electro-Charged:(422.9% × 2)" << "dmg"
                                             << "DMG:" << "2751.5 × 2" << purple << 2751.5314285714285 / 50;
        // Swirl is one block with a line for each of four elements. Since the resistances are
        // equal, the four rows share a value and differ in line key, caption and colour.
        QTest::newRow("swirl cryo 100") << 100 << "swirl" << "Swirl:(176.2%)" << "cryo" << "DMG on Cryo:"
                                        << "1375.8" << lightBlue << 1375.7657142857142 / 50;
        QTest::newRow("swirl pyro 100") << 100 << "swirl" << "Swirl:(176.2%)" << "pyro" << "DMG on Pyro:"
                                        << "1375.8" << red << 1375.7657142857142 / 50;
        QTest::newRow("swirl hydro 100") << 100 << "swirl" << "Swirl:(176.2%)" << "hydro" << "DMG on Hydro:"
                                         << "1375.8" << blue << 1375.7657142857142 / 50;
        QTest::newRow("swirl electro 100") << 100 << "swirl" << "Swirl:(176.2%)" << "electro" << "DMG on Electro:"
                                           << "1375.8" << purple << 1375.7657142857142 / 50;
    }
    void reactionBlocksAtKnownMastery()
    {
        QFETCH(int, em);
        QFETCH(QString, block);
        QFETCH(QString, label);
        QFETCH(QString, line);
        QFETCH(QString, caption);
        QFETCH(QString, value);
        QFETCH(QString, colour);
        QFETCH(double, length);
        MyHomePageState s = reactionFixture(em);
        // Reaction bars ignore the damage-bar scale.
        s.damagebarscale = 1;
        // Kept in a named variable because blockOf returns a pointer into it. A temporary would be
        // gone before the checks.
        const std::vector<ReactionBlock> blocks = reactionBlocks(s, Translations::identity());
        const ReactionBlock *b = blockOf(blocks, block);
        QVERIFY(b);
        QCOMPARE(b->label, label);
        // The line is looked up by key as well, so its position within the block is not tested
        // here.
        auto it = std::find_if(b->lines.begin(), b->lines.end(), [&](const ReactionLine &l) { return l.key == line; });
        QVERIFY(it != b->lines.end());
        QCOMPARE(it->caption, caption);
        QCOMPARE(it->value, value);
        QCOMPARE(it->colour, colour);
        // Compared with a relative tolerance, because the expected length is calculated in a
        // different way from the real one and the last bits of a double may differ.
        QCOMPARE_REL(it->length, length);
        QCOMPARE(b->scrolls, false);
    }

    void reactionOrderAndFoam_data()
    {
        QTest::addColumn<bool>("clam");
        QTest::addColumn<QStringList>("keys");
        const QStringList usual{"superconduct", "overloaded",  "bloom",     "hyperbloom", "burgeon",
                                "electrocharged", "shattered", "swirl"};
        QTest::newRow("clam off") << false << usual;
        // The foam goes in front and the usual blocks keep their order behind it.
        QTest::newRow("clam on") << true << (QStringList{"foam"} + usual);
    }
    void reactionOrderAndFoam()
    {
        QFETCH(bool, clam);
        QFETCH(QStringList, keys);
        MyHomePageState s = reactionFixture(0);
        // Set after the fixture has run computeReactions, so the foam amount on display is exactly
        // the one assigned here.
        s.oceanhued4pc = clam;
        s.oceanbubbleDMG = 24300; // held whatever the flag, shown only with it
        const std::vector<ReactionBlock> blocks = reactionBlocks(s, Translations::identity());
        QStringList got;
        for (const ReactionBlock &b : blocks)
            got << b.key;
        QCOMPARE(got, keys);
        // The last block is swirl, as the key comparison has just shown, and its four lines are
        // cryo, pyro, hydro and electro.
        QCOMPARE(blocks.back().lines.size(), std::size_t(4));
        if (clam) {
            QCOMPARE(blocks.front().label, QStringLiteral("Sea-Dyed Foam:(30000HP)"));
            QCOMPARE(blocks.front().lines.front().value, QStringLiteral("24300.0"));
            QCOMPARE(blocks.front().lines.front().colour, swatchColor(Swatch::Grey, 400));
            QVERIFY(blocks.front().scrolls);
        }
    }

    // A title of two rows: both rows go out with the tile, open or closed,
    // the lower one under "titleBelow" with the block roles and its own key.
    void twoRowTitleIsPublished()
    {
        MyHomePageState s = characterFixture(QStringLiteral("itto"));
        runBuildPass(s, 6);
        const DamagePanels p = damagePanels(s, Translations::identity());
        // A reference into p. itto's normal panel is known to have rows from panelsPerCharacter.
        const DamagePanelItem &tile = p.normal.items.front();
        QCOMPARE(tile.kind, DamagePanelItem::Kind::Tile);
        QCOMPARE(tile.titleBelow.size(), std::size_t(1));
        // The whole block is compared with one built directly from the same triple. Its label is
        // passed in from the tile itself, so this comparison can't notice a wrong label; the check
        // after it does.
        QCOMPARE(tile.titleBelow.front(),
                 builddamagebarwithcrit(s, kBlack, tile.titleBelow.front().label, swatchColor(Swatch::Grey, 500),
                                        swatchColor(Swatch::Grey, 700), swatchColor(Swatch::Grey, 900),
                                        s.aratakikesagirifinalslashdmg));
        QVERIFY(tile.titleBelow.front().label.startsWith(QStringLiteral("Arataki Kesagiri Final Slash:(")));

        const QStringList roles = damagePanelRoles();
        // Values are stored by role index, so each role is looked up by name first. A missing role
        // would give -1, which is no valid index.
        const int titleRole = int(roles.indexOf(QStringLiteral("titleBelow")));
        // The empty set means that no tile is open. The title rows have to be there even so,
        // unlike the children.
        const std::vector<KeyedRow> closed = damagePanelRows(p.normal.items, {});
        const KeyedRows below = closed.front().values[titleRole].value<KeyedRows>();
        QCOMPARE(below.rows.size(), std::size_t(1));
        // A row inside a tile needs a key different from the tile's own, or the two could not be
        // told apart by key.
        QVERIFY(below.rows.front().key != closed.front().key);
        // The lower row's values, role for role, are those a leaf block of
        // the same row would carry.
        DamagePanelItem leaf;
        leaf.key = QStringLiteral("leaf");
        leaf.block = tile.titleBelow.front();
        const KeyedRow asLeaf = damagePanelRows({leaf}, {}).front();
        for (const char *role : {"label", "labelColour", "ncText", "expText", "cText", "cColour", "cLength"}) {
            const int mine = int(roles.indexOf(QLatin1String(role)));
            // The rows below a title have their values one place earlier than panel rows do, hence
            // the -1: a role with index 3 in damagePanelRoles is read from position 2.
            QCOMPARE(below.rows.front().values[mine - 1], asLeaf.values[mine]);
        }
        // Rows that are not tiles carry no title rows.
        QVERIFY(!asLeaf.values[titleRole].isValid());
    }

    // A closed tile publishes no rows below it; an open one does, and says so.
    void tilesPublishChildrenOnlyWhenOpen()
    {
        MyHomePageState s = characterFixture(QStringLiteral("ganyu"));
        runBuildPass(s, 0);
        const DamagePanels p = damagePanels(s, Translations::identity());
        const int kindRole = int(damagePanelRoles().indexOf(QStringLiteral("kind")));
        const int expandedRole = int(damagePanelRoles().indexOf(QStringLiteral("expanded")));
        const int childrenRole = int(damagePanelRoles().indexOf(QStringLiteral("children")));
        // The key of the first burst tile serves as its identity: putting it into the set passed
        // to damagePanelRows opens that tile.
        const QString key = p.burst->items.front().key;

        const std::vector<KeyedRow> closed = damagePanelRows(p.burst->items, {});
        QCOMPARE(closed.front().key, key);
        QCOMPARE(closed.front().values[kindRole].toString(), QStringLiteral("tile"));
        QCOMPARE(closed.front().values[expandedRole].toBool(), false);
        // An unset value converts to an empty KeyedRows too, so this accepts both a missing and an
        // empty list of children.
        QVERIFY(closed.front().values[childrenRole].value<KeyedRows>().rows.empty());

        const std::vector<KeyedRow> open = damagePanelRows(p.burst->items, {key});
        QCOMPARE(open.front().values[expandedRole].toBool(), true);
        const KeyedRows children = open.front().values[childrenRole].value<KeyedRows>();
        // Compared with the item itself instead of a fixed number, so the check still holds if the
        // tile gains rows.
        QCOMPARE(children.rows.size(), p.burst->items.front().children.size());
        QCOMPARE(children.rows.front().values[kindRole].toString(), QStringLiteral("block"));
    }
};

// The class is defined in a source file, so the moc output has to be included after it, or the
// code behind Q_OBJECT would not be linked.
LUMIVANE_TEST(DamagePanelsTest)
#include "damagepanels_test.moc"
