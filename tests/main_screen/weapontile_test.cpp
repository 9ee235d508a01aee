/*
 * Checks the weapon options of the main page: which chips show for a weapon, how they are labelled
 * and laid out in lines, and what a tap on one stores. Each case starts from a state to which the
 * weapon is applied, with refinement and chosen fields set on top, and hands it with
 * weaponTileControls() to the fixture helpers. Labels, blocks and lines are read from that state
 * directly. The tap cases change the state through tapControl() and then read both the chips and
 * the stored fields again. No state is shared between cases, so they can run in any order.
 */
#include "characterfixture.h"
#include "optiontilefixture.h"

#include "core/data/weapons.h"
#include "core/weapon/weaponstatcontrol.h"
#include "main_screen/options/equipmenttiles.h"
#include "testregistry.h"

#include <QSet>
#include <QTest>

namespace {

// A state with the weapon applied as the picker does, at refinement r, then
// the given fields.
MyHomePageState withWeapon(const QString &weapon, int r, const QVariantMap &fields = {})
{
    // The order matters: the weapon goes in first, then the refinement and the fields, so that the
    // values a case asks for have the last word over anything weaponstatcontrol() writes, such as
    // a starting stack or switch.
    MyHomePageState s;
    weaponstatcontrol(s, weapon);
    s.weaponref = r;
    storeFields(s, fields);
    return s;
}

// The block a shown control belongs to ("weapon/<block>/...").
QSet<QString> shownBlocks(const MyHomePageState &s)
{
    // Many controls of one block collapse into one set entry, so the size of the set is the number
    // of different blocks on show. Headings are left out because the heading also shows for
    // weapons that have no block.
    QSet<QString> blocks;
    for (const ControlDescriptor &c : weaponTileControls())
        if (c.kind != ControlKind::Heading && isShown(c, s))
            blocks.insert(c.id.section(u'/', 1, 1));
    return blocks;
}

// Builds the field map for a row from name and value pairs. If a name is given twice, the later
// value wins, as insert() replaces the earlier one.
QVariantMap fields(std::initializer_list<std::pair<QString, QVariant>> list)
{
    QVariantMap m;
    for (const auto &[k, v] : list)
        m.insert(k, v);
    return m;
}

// Put in front of the ids in taps_data(), which leave this part out: "rust/flagchip:rustpassiveOn"
// is tapped as "weapon/rust/flagchip:rustpassiveOn".
const QString kTile = QStringLiteral("weapon/");

} // namespace

// Qt Test runs the private slots. A slot whose name ends in _data fills the table for the slot of
// the same name without that ending, which then runs once for each row, so the two must be renamed
// together.
class WeaponTileTest : public QObject {
    Q_OBJECT
private slots:
    // Each chip as "+"/"-" (selected) and its label, keys in brackets.
    void labels_data()
    {
        // The column names and types have to agree with the QFETCH lines in labels() and with the
        // order in which each row streams its values. A plain string literal goes into a QString
        // column.
        QTest::addColumn<QString>("weapon");
        QTest::addColumn<int>("r");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QStringList>("chips");
        // The four stack chips with none selected, for the polar star row with a stack of 0.
        const QStringList none{"-1", "-2", "-3", "-4"};
        // The same text closes all three polar star rows: this chip does not depend on the stack,
        // while the ATK figure in front does.
        const QString polarSkill = QStringLiteral("+[Elemental Skill Damage]&[Elemental Burst Damage] +12%");

        // No fields are given, so the row also pins the starting choice: the first flight time is
        // selected right after the weapon is applied.
        QTest::newRow("amos R1")
            << "amos" << 1 << QVariantMap()
            << QStringList{"+[Strong-Willed1: Normal and Charged Attack DMG + ]12%",
                           "+[Strong-Willed2: ]8[% every 0.1s the arrow is in the air for up to 5 times.]", "+0.1s",
                           "-0.2s", "-0.3s", "-0.4s", "-0.5s"};
        // The text is compared exactly, so the number format counts: 4 stacks must print "48",
        // while 3 stacks and none print one decimal, "30.0" and "0.0".
        QTest::newRow("polar star 4 stacks: whole number")
            << "polarstar" << 1 << fields({{"polarstarstack", 4}})
            << QStringList{"+[ATK]+48%", "-1", "-2", "-3", "+4", polarSkill};
        QTest::newRow("polar star 3 stacks: a double")
            << "polarstar" << 1 << fields({{"polarstarstack", 3}})
            << QStringList{"+[ATK]+30.0%", "-1", "-2", "+3", "-4", polarSkill};
        QTest::newRow("polar star no stack")
            << "polarstar" << 1 << fields({{"polarstarstack", 0}})
            << (QStringList{"+[ATK]+0.0%"} + none + QStringList{polarSkill});
        // The expected figure is the energy recharge above 100 times 0.28 at refinement 1: (200 -
        // 100) x 0.28 = 28.0.
        QTest::newRow("engulfing lightning ER 200")
            << "engulfinglightning" << 1 << fields({{"allER", 200.0}})
            << QStringList{"+[Timeless Dream-Eternal Stove1: ATK+]28.0[% (MAX ]80%)",
                           "+[Timeless Dream-Eternal Stove2: ER +]30[% after Elemental Burst]"};
        // Without the cap this would be (400 - 100) x 0.28 = 84, so the row fails if the limit of
        // 80 is not applied.
        QTest::newRow("engulfing lightning ER 400: the cap")
            << "engulfinglightning" << 1 << fields({{"allER", 400.0}})
            << QStringList{"+[Timeless Dream-Eternal Stove1: ATK+]80.0[% (MAX ]80%)",
                           "+[Timeless Dream-Eternal Stove2: ER +]30[% after Elemental Burst]"};
        // Refinement 2 moves both the factor and the printed maximum: (150 - 100) x 0.35 = 17.5,
        // with 90 as the limit.
        QTest::newRow("engulfing lightning R2 ER 150")
            << "engulfinglightning" << 2 << fields({{"allER", 150.0}})
            << QStringList{"+[Timeless Dream-Eternal Stove1: ATK+]17.5[% (MAX ]90%)",
                           "+[Timeless Dream-Eternal Stove2: ER +]35[% after Elemental Burst]"};
        // With no fields given the energy chip is already selected, so a fresh state shows the
        // doubled figures. The next row switches it off and expects half: 16 and 12.
        QTest::newRow("hamayumi full energy doubles")
            << "hamayumi" << 1 << QVariantMap()
            << QStringList{"+[Normal Attack DMG] +32% &[Charged Attack DMG] +24%", "+[Energy reaches 100%]"};
        QTest::newRow("hamayumi without full energy")
            << "hamayumi" << 1 << fields({{"hamayumifullenergyOn", false}})
            << QStringList{"+[Normal Attack DMG] +16% &[Charged Attack DMG] +12%", "-[Energy reaches 100%]"};
        QTest::newRow("skyward harp R5")
            << "skywardharp" << 5 << QVariantMap()
            << QStringList{"+[Echoing Ballad1: Crit DMG + ]40%",
                           "+[Echoing Ballad2: ]100[% chance get a 125% Physical ATK AoE DMG every ]2.0[s]"};
        // The figure in brackets is worked out from the total DEF: 40 % of 2000 is 800.0. The
        // space after "28%" belongs to the label and has to stay for the comparison to hold.
        QTest::newRow("redhorn R1 DEF 2000")
            << "redhorn" << 1 << fields({{"alldef", 2000.0}})
            << QStringList{"+[Gokadaiou Otogibanashi: DEF + ]28% ",
                           "+[Gokadaiou Otogibanashi:Normal and Charged Attack DMG +]40[% of DEF](800.0)"};
        // A DEF with a fraction checks the decimal: 60 % of 1234.5 is 740.7.
        QTest::newRow("redhorn R3 DEF 1234.5")
            << "redhorn" << 3 << fields({{"alldef", 1234.5}})
            << QStringList{"+[Gokadaiou Otogibanashi: DEF + ]42% ",
                           "+[Gokadaiou Otogibanashi:Normal and Charged Attack DMG +]60[% of DEF](740.7)"};
        // The low HP chip shows its figure even while it is off; the flag only changes the sign in
        // front, as the next row shows with lowhpOn set.
        QTest::newRow("homa R1")
            << "homa" << 1 << QVariantMap()
            << QStringList{"+[Reckless Cinnabar1: HP + ]20[% ATK + ]0.8[% of Max HP]",
                           "-[Reckless Cinnabar2: When HP is less than 50%, ATK + ]1.0[% of Max HP]"};
        QTest::newRow("homa R5, low HP")
            << "homa" << 5 << fields({{"lowhpOn", true}})
            << QStringList{"+[Reckless Cinnabar1: HP + ]40[% ATK + ]1.6[% of Max HP]",
                           "+[Reckless Cinnabar2: When HP is less than 50%, ATK + ]1.8[% of Max HP]"};
        // The ATK figure follows 0.9 + 0.3 x refinement, here 0.9 + 0.6 = 1.5.
        QTest::newRow("jade cutter R2")
            << "jadecutter" << 2 << QVariantMap()
            << QStringList{"+[Protector's Virtue: HP +]25[% & ATK + ]1.5[% of Max HP]"};
        // Doubles hold neither 0.9 nor 0.3 exactly, so the plain sum can land just beside 1.8. The
        // label must still show one clean decimal.
        QTest::newRow("jade cutter R3: 0.9 + 0.3 x 3 is 1.8")
            << "jadecutter" << 3 << QVariantMap()
            << QStringList{"+[Protector's Virtue: HP +]30[% & ATK + ]1.8[% of Max HP]"};
        QTest::newRow("primordial jade winged-spear R3: 2.5 + 0.7 x 3 is 4.6")
            << "primordialjadewingedspear" << 3 << QVariantMap()
            << QStringList{"+[Eagle Spear of Justice1: on hit increases ATK by]4.6[% for 6s]", "+1", "-2", "-3",
                           "-4", "-5", "-6", "-7",
                           "-[Eagle Spear of Justice2: While in maximum stacks, DMG increased by]18%"};
        // Seal 2 is the choice a fresh state starts with. The row further down sets seal 1, so
        // both a default and a chosen level are covered.
        QTest::newRow("thundering pulse level 2")
            << "thunderingpulse" << 1 << QVariantMap()
            << QStringList{"+[Rule by thunder1: ATK + ]20%",
                           "+[Rule-by-thunder2: Normal ATK DMG +]24[% Thunder Seal stack lv]2", "-1", "+2", "-3"};
        QTest::newRow("widsith songs")
            << "widsith" << 1 << QVariantMap() << QStringList{"+[ATK] + 60%", "-[DMG] + 48%", "-[EM] + 240"};
        // 3 stacks of 7.5 at refinement 2 make 22.5.
        QTest::newRow("whiteblind R2 3 stacks")
            << "whiteblind" << 2 << fields({{"whiteblindstack", 3}})
            << QStringList{"+[ATK]&[DEF]+22.5%", "-1", "-2", "+3", "-4"};
        // Figures of a stack count and the refinement, the two apart.
        QTest::newRow("haran R3 1 stack")
            << "haran" << 3 << fields({{"haranstack", 1}})
            << QStringList{"+[Honed Flow1: Element DMG + ]18%",
                           "+[Honed Flow2: Normal Atk DMG +]30[% Wavespike stack]1", "+1", "-2"};
        // 3 stacks of 15 at refinement 2 make 45. As the two inputs differ, swapping them in the
        // calculation would give another figure.
        QTest::newRow("blackcliff R2 3 stacks")
            << "blackclifflongsword" << 2 << fields({{"blackclifflongswordstack", 3}, {"blackclifflongswordpassiveOn", true}})
            << QStringList{"+[Press the Advantage: ATK + ]45%", "-1", "-2", "+3"};
        // 2 stacks of 21 at refinement 4 make 42. The second chip shows its own 21 and is not
        // selected here.
        QTest::newRow("kagura R4 2 stacks")
            << "kagura" << 4 << fields({{"kagurastack", 2}})
            << QStringList{"+[Elemental Skill DMG] + 42%", "-[DMG] + 21%", "-1", "+2", "-3"};
        QTest::newRow("lost prayer R1 3 stacks")
            << "lostprayer" << 1 << fields({{"lostprayerstack", 3}})
            << QStringList{"+[DMG]+24%", "-1", "-2", "+3", "-4"};
        QTest::newRow("mistsplitter R4 emblem 1")
            << "mistsplitterreforged" << 4 << fields({{"mistsplitterstack", 1}, {"mistsplitterpassive2On", true}})
            << QStringList{"+[Mistsplitter's Edge1: Element DMG + ]21%",
                           "+[Mistsplitter's Edge2: Character Element DMG +]14[% Mistsplitter's Emblem lv]1", "+1",
                           "-2", "-3"};
        QTest::newRow("thundering pulse R3 seal 1")
            << "thunderingpulse" << 3 << fields({{"thunderingpulsestack", 1}, {"thunderingpulsepassive2On", true}})
            << QStringList{"+[Rule by thunder1: ATK + ]30%",
                           "+[Rule-by-thunder2: Normal ATK DMG +]18[% Thunder Seal stack lv]1", "+1", "-2", "-3"};
        // The chips come from another weapon's block but carry this weapon's wording. Stack 5 and
        // the shield chip are selected without any field being given.
        QTest::newRow("the unforged shares memory of dust's block")
            << "unforged" << 1 << QVariantMap()
            << QStringList{"+[Golden Majesty: on hit increases ATK by]4%", "-1", "-2", "-3", "-4", "+5",
                           "+[Golden Majesty: While protected by a shield, this ATK increase effect + 100%]"};
        // These chips count as selected although a tap on them does nothing; see the "display chip
        // does nothing" row in taps_data().
        QTest::newRow("aqua: shown selected") << "aqua" << 1 << QVariantMap()
                                              << QStringList{"+[HP] + 16% ", "+[DMG] + 20%"};
        // An empty list is right here because shownChips() does not report the heading.
        QTest::newRow("favonius lance: heading only") << "favoniuslance" << 1 << QVariantMap() << QStringList{};
        QTest::newRow("custom bow: heading only") << "bow" << 1 << QVariantMap() << QStringList{};
    }

    void labels()
    {
        QFETCH(QString, weapon);
        QFETCH(int, r);
        // This local hides the fields() helper for the rest of the method, so the helper cannot be
        // called here by its plain name.
        QFETCH(QVariantMap, fields);
        QFETCH(QStringList, chips);
        // Comparing whole lists checks the order and the number of chips as well as their text, so
        // one chip too many fails too.
        QCOMPARE(shownChips(weaponTileControls(), withWeapon(weapon, r, fields)), chips);
    }

    // Every weapon of every type shows its own block or, for the weapons
    // without passive chips and the custom ids, none; never two.
    void oneBlockPerWeapon()
    {
        // Weapons that are in the table but have no chips. A weapon that is given a block must
        // leave this set, and a new weapon without one must join it, or the loop below fails.
        const QSet<QString> bare{"amber",       "ttds",          "elegyfortheend", "favoniuslance", "sacrificialbow",
                                 "blacktassel", "sacrificial",   "favoniuswarbow", "theviridescenthunt",
                                 "dragonspine", "crescentpike",  "snowtomb"};
        // The ids are taken from the weapon table itself, so a weapon added there is checked
        // without touching this test.
        QStringList ids;
        for (const WeaponData &w : weaponDataTable())
            ids << w.id.toString();
        // These custom ids have no entry in the weapon table, and the findWeaponData() test below
        // therefore expects no block for them.
        ids << "bow" << "sword" << "claymore" << "polearm" << "catalyst";
        for (const QString &id : ids) {
            const QSet<QString> blocks = shownBlocks(withWeapon(id, 1));
            // The one weapon whose block carries another id; see its row in labels_data().
            const QString expected = id == u"unforged" ? QStringLiteral("memoryofdust") : id;
            // Comparing with a set of exactly one block catches a missing block, a wrong one and a
            // second one alike. The message names the weapon and the blocks that were found.
            if (bare.contains(id) || findWeaponData(id) == std::nullopt)
                QVERIFY2(blocks.isEmpty(), qPrintable(id));
            else
                QVERIFY2(blocks == QSet<QString>{expected}, qPrintable(id + QStringLiteral(": ") + QStringList(blocks.values()).join(u',')));
        }
    }

    // A tap anywhere on the page finds its descriptor by id.
    void idsAreUniqueOnThePage()
    {
        // One set serves both lists, so an id used once by a character chip and once by a weapon
        // chip fails as well.
        QSet<QString> ids;
        // The braces hold pointers, so neither list is copied for the walk.
        for (const auto *list : {&characterTileControls(), &weaponTileControls()})
            for (const ControlDescriptor &c : *list) {
                QVERIFY2(!ids.contains(c.id), qPrintable(c.id));
                ids.insert(c.id);
            }
    }

    // The heading, then each row of the block on a line of its own, the
    // chips of a row side by side.
    void lines_data()
    {
        // Each string in the "lines" column stands for one line on screen, with the ids of its
        // controls separated by a space.
        QTest::addColumn<QString>("weapon");
        QTest::addColumn<QStringList>("lines");
        const QString h = QStringLiteral("heading:Weapon bonus");
        // Builds one line from a run of numbered chips, with both ends included: ids("amos",
        // "choicechip:amosstack:", 1, 5) gives "weapon/amos/choicechip:amosstack:1" up to ":5".
        // The first arg() fills %1 and %2 together, and the second then fills %3.
        const auto ids = [](const QString &prefix, const QString &id, int first, int last) {
            QStringList out;
            for (int n = first; n <= last; ++n)
                out << QStringLiteral("weapon/%1/%2%3").arg(prefix, id).arg(n);
            return out.join(u' ');
        };
        QTest::newRow("no block") << "favoniuslance" << QStringList{h};
        QTest::newRow("amos: two chips, then the flight times")
            << "amos"
            << QStringList{h, "weapon/amos/displaychip:1 weapon/amos/displaychip:2",
                           ids("amos", "choicechip:amosstack:", 1, 5)};
        // Both chips are of the same kind, yet they are expected on two lines, unlike the two
        // display chips of amos above.
        QTest::newRow("skyward harp: a gap between the chips")
            << "skywardharp" << QStringList{h, "weapon/skywardharp/displaychip:1", "weapon/skywardharp/displaychip:2"};
        QTest::newRow("thundering pulse: the stack row below its chips")
            << "thunderingpulse"
            << QStringList{h, "weapon/thunderingpulse/displaychip:1 weapon/thunderingpulse/flagchip:thunderingpulsepassive2On",
                           ids("thunderingpulse", "choicechip:thunderingpulsestack:", 1, 3)};
        QTest::newRow("deathmatch: each chip in a row of its own")
            << "deathmatch"
            << QStringList{h, "weapon/deathmatch/flagchip:deathmatchpassive1On",
                           "weapon/deathmatch/flagchip:deathmatchpassive2On"};
        // The stacks stand between the two chips. The 9 in the last id fits its place in the
        // block: one flag chip, seven stack chips, then this one.
        QTest::newRow("primordial jade winged-spear: chip, stacks, chip")
            << "primordialjadewingedspear"
            << QStringList{h, "weapon/primordialjadewingedspear/flagchip:primordialjadewingedspearpassive1On",
                           ids("primordialjadewingedspear", "choicechip:primordialjadewingedspearstack:", 1, 7),
                           "weapon/primordialjadewingedspear/displaychip:9"};
    }

    void lines()
    {
        QFETCH(QString, weapon);
        QFETCH(QStringList, lines);
        // Refinement 1 is enough here, since only ids are compared and no label text.
        QCOMPARE(tileLineIds(weaponTileControls(), withWeapon(weapon, 1)), lines);
    }

    // One row per kind of tap: what it stores and whether the page rebuilds.
    void taps_data()
    {
        // "before" is laid over the freshly applied weapon, "after" names just the fields to
        // check, and "rebuild" is the flag the tap must return.
        QTest::addColumn<QString>("weapon");
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QVariantMap>("after");
        QTest::addColumn<bool>("rebuild");
        // The flag is not set beforehand, so the row relies on the weapon being applied with its
        // passive on.
        QTest::newRow("flag chip switches its flag off")
            << "rust" << QVariantMap() << "rust/flagchip:rustpassiveOn" << fields({{"rustpassiveOn", false}}) << true;
        QTest::newRow("flag chip switches its flag on")
            << "hamayumi" << fields({{"hamayumifullenergyOn", false}}) << "hamayumi/flagchip:hamayumifullenergyOn"
            << fields({{"hamayumifullenergyOn", true}}) << true;
        QTest::newRow("Homa's chip writes the flag Hu Tao's chip shows")
            << "homa" << QVariantMap() << "homa/flagchip:lowhpOn" << fields({{"lowhpOn", true}}) << true;
        // Both flags are already on once the weapon is applied. The tap must leave them so and
        // still ask for a rebuild.
        QTest::newRow("rebuild tap changes nothing")
            << "skywardblade" << QVariantMap() << "skywardblade/displaychip:1"
            << fields({{"skywardbladepassive1On", true}, {"skywardbladepassive2On", true}}) << true;
        // With an empty "after" the field loop in taps() has nothing to read; the unchanged chips
        // and the false rebuild flag carry this row.
        QTest::newRow("display chip does nothing")
            << "aqua" << QVariantMap() << "aqua/inertchip:2" << QVariantMap() << false;
        QTest::newRow("choice chip stores k")
            << "amos" << QVariantMap() << "amos/choicechip:amosstack:3" << fields({{"amosstack", 3}}) << true;
        // Here lies the difference between the two kinds of numbered chip: a choice chip tapped
        // twice keeps its number, while a rating chip that is already selected goes back to 0, as
        // in the next row.
        QTest::newRow("choice chip again keeps k")
            << "kagura" << fields({{"kagurastack", 2}}) << "kagura/choicechip:kagurastack:2"
            << fields({{"kagurastack", 2}}) << true;
        QTest::newRow("rating chip clears its own k")
            << "serpent" << fields({{"serpentstack", 5}}) << "serpent/ratingchip:serpentstack:5"
            << fields({{"serpentstack", 0}}) << true;
        QTest::newRow("rating chip selects another k")
            << "serpent" << fields({{"serpentstack", 0}}) << "serpent/ratingchip:serpentstack:2"
            << fields({{"serpentstack", 2}}) << true;
        QTest::newRow("a song tapped again leaves none")
            << "widsith" << fields({{"widsithbuff", 1}}) << "widsith/ratingchip:widsithbuff:1"
            << fields({{"widsithbuff", 0}}) << true;
        QTest::newRow("haran's stacks clear")
            << "haran" << fields({{"haranstack", 2}}) << "haran/ratingchip:haranstack:2"
            << fields({{"haranstack", 0}}) << true;
    }

    void taps()
    {
        QFETCH(QString, weapon);
        QFETCH(QVariantMap, before);
        QFETCH(QString, id);
        QFETCH(QVariantMap, after);
        QFETCH(bool, rebuild);
        MyHomePageState s = withWeapon(weapon, 1, before);
        // The tap works on s in place. The result is checked for an error first, so that a
        // mistyped id fails with its message and not as a puzzling difference in chips.
        const DispatchResult r = tapControl(weaponTileControls(), s, kTile + id);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.rebuild, rebuild);
        // The expected state is built in the same way but without the tap, with the wanted fields
        // written directly.
        MyHomePageState want = withWeapon(weapon, 1, before);
        storeFields(want, after);
        // The chips show every field of the block: nothing else changed.
        QCOMPARE(shownChips(weaponTileControls(), s), shownChips(weaponTileControls(), want));
        // The chips alone would not show a field that is stored under the wrong name, so each
        // field is read back as well. The type of the expected value picks the reader. No row
        // expects -1, so a number that cannot be read fails.
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const QVariant got = it.value().typeId() == QMetaType::Bool
                                     ? QVariant(readBoolField(s, it.key()).value_or(false))
                                     : QVariant(readIntField(s, it.key()).value_or(-1));
            QCOMPARE(got, it.value());
        }
    }

    // The two Deathmatch chips: switching either sets the other to the opposite.
    void deathmatchPair()
    {
        MyHomePageState s = withWeapon("deathmatch", 1);
        const QString one = QStringLiteral("weapon/deathmatch/flagchip:deathmatchpassive1On");
        const QString two = QStringLiteral("weapon/deathmatch/flagchip:deathmatchpassive2On");
        const QString gladiator1 = QStringLiteral("[Gladiator1: At least 2 opponents nearby,ATK & DEF increased by ] + 16%");
        const QString gladiator2 = QStringLiteral("[Gladiator2: Fewer than 2 opponents nearby,ATK increased by ] + 24%");
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // arguments of the QCOMPARE macro.
        QCOMPARE(shownChips(weaponTileControls(), s), (QStringList{u'+' + gladiator1, u'-' + gladiator2}));

        // The second chip is tapped twice: the first tap swaps the pair and the next one swaps it
        // back, so the state is again as it started.
        QVERIFY(tapControl(weaponTileControls(), s, two).rebuild);
        QCOMPARE(shownChips(weaponTileControls(), s), (QStringList{u'-' + gladiator1, u'+' + gladiator2}));
        QVERIFY(tapControl(weaponTileControls(), s, two).rebuild);
        QCOMPARE(shownChips(weaponTileControls(), s), (QStringList{u'+' + gladiator1, u'-' + gladiator2}));
        // Now the first chip is tapped while it is on. It goes off and the second comes on, so at
        // no point are both on or both off.
        QVERIFY(tapControl(weaponTileControls(), s, one).rebuild);
        QVERIFY(!s.deathmatchpassive1On);
        QVERIFY(s.deathmatchpassive2On);
    }

    // Stack 7 switches the second passive on, any other stack off; the chip
    // of the second passive itself only rebuilds.
    void primordialJadeStacks()
    {
        MyHomePageState s = withWeapon("primordialjadewingedspear", 1);
        const QString second = QStringLiteral("weapon/primordialjadewingedspear/displaychip:9");
        // Captures the state by reference, so each call judges the state as the taps before it
        // have left it.
        const auto secondSelected = [&] {
            return isSelected(*findControl(weaponTileControls(), second), s);
        };
        QVERIFY(!secondSelected());
        // Goes from the starting stack straight to 7, the one number that brings the second
        // passive with it.
        QVERIFY(tapControl(weaponTileControls(), s,
                           "weapon/primordialjadewingedspear/choicechip:primordialjadewingedspearstack:7")
                    .rebuild);
        QCOMPARE(s.primordialjadewingedspearstack, 7);
        QVERIFY(s.primordialjadewingedspearpassive2On);
        QVERIFY(secondSelected());

        QVERIFY(tapControl(weaponTileControls(), s, second).rebuild);
        QVERIFY(secondSelected());

        // Leaving 7 must take the second passive away again, and 6 is the nearest stack below it.
        QVERIFY(tapControl(weaponTileControls(), s,
                           "weapon/primordialjadewingedspear/choicechip:primordialjadewingedspearstack:6")
                    .rebuild);
        QCOMPARE(s.primordialjadewingedspearstack, 6);
        QVERIFY(!s.primordialjadewingedspearpassive2On);
        QVERIFY(!secondSelected());

        // Applying the weapon again keeps the stack but not the second passive.
        tapControl(weaponTileControls(), s,
                   "weapon/primordialjadewingedspear/choicechip:primordialjadewingedspearstack:7");
        weaponstatcontrol(s, u"primordialjadewingedspear");
        // The flag follows a tap on a stack chip and not the stack value: here the stack is 7
        // while the second passive is off.
        QCOMPARE(s.primordialjadewingedspearstack, 7);
        QVERIFY(!secondSelected());
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the generated .moc file has to be included
// after it. Its name follows the name of this source file.
LUMIVANE_TEST(WeaponTileTest)
#include "weapontile_test.moc"
