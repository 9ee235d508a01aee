/*
 * Checks the artifact tile: which chips two chosen sets bring, how they are laid out, what their
 * labels and colours say, and what a tap does. A state is built by choosing sets as the pickers do
 * and then overriding single fields; the fixed list of control descriptors is filtered and
 * resolved against that state. Taps go through tapControl and change the state, after which the
 * shown chips are read again. Ids are written without their "artifact/" prefix in most tables, and
 * the helpers add or strip it.
 */
#include "characterfixture.h"
#include "optiontilefixture.h"

#include "core/palette.h"
#include "equipment/sets/artifactstatcontrol.h"
#include "main_screen/options/equipmenttiles.h"
#include "testregistry.h"

#include <QSet>
#include <QTest>

namespace {

// A state with the two sets chosen in the pickers, then the given fields.
MyHomePageState withSets(const QString &a, const QString &b, const QVariantMap &fields = {},
                         const QString &character = QStringLiteral("ganyu"))
{
    // The order matters: choosing a set works out its flags afresh, so the given fields must be
    // stored last or the choices would overwrite them.
    MyHomePageState s;
    s.currentcharacter = character;
    artifactstatcontrol(s, u"A", a);
    artifactstatcontrol(s, u"B", b);
    storeFields(s, fields);
    return s;
}

// The shown controls as "+"/"-" (selected) and their ids without "artifact/".
QStringList shownIds(const MyHomePageState &s)
{
    QStringList out;
    // Headings are left out because only chips have a selection. For blizzard in both slots the
    // first entry is "+blizzard/flagchip:blizzard2pc".
    for (const ControlDescriptor &c : artifactTileControls())
        if (c.kind != ControlKind::Heading && isShown(c, s))
            out << (isSelected(c, s) ? u'+' : u'-') + c.id.mid(QStringLiteral("artifact/").size());
    return out;
}

// kBracketKeys puts each translation key in brackets, so a label shows which words are translated
// and which are fixed text. An id that is not found gives "<no ...>", which makes the failure
// message name it.
QString labelOf(const MyHomePageState &s, const QString &id)
{
    const ControlDescriptor *c = findControl(artifactTileControls(), QStringLiteral("artifact/") + id);
    return c ? resolveControl(*c, s, kBracketKeys).label : QStringLiteral("<no %1>").arg(id);
}

QVariantMap fields(std::initializer_list<std::pair<QString, QVariant>> list)
{
    QVariantMap m;
    // Inserting a key twice keeps the later value.
    for (const auto &[k, v] : list)
        m.insert(k, v);
    return m;
}

DispatchResult tap(MyHomePageState &s, const QString &id)
{
    // Works on the state in place. The result tells whether the tap was handled and whether the
    // page has to be rebuilt.
    return tapControl(artifactTileControls(), s, QStringLiteral("artifact/") + id);
}

} // namespace

class ArtifactTileTest : public QObject {
    Q_OBJECT
private slots:
    // Which chips the two slots bring, in the tile's order, and their selection.
    void slotsToRows_data()
    {
        // In the rows a "+" marks a selected chip and a "-" an unselected one, listed in the order
        // of the tile.
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("default: both blizzard")
            << "ganyu" << "blizzard" << "blizzard"
            << QStringList{"+blizzard/flagchip:blizzard2pc", "+blizzard/flagchip:blizzard4pc",
                           "+blizzard/flagchip:blizzardfrozen"};
        // The kind of chip depends on the weapon type: the bow and catalyst users below get inert
        // chips for gladiator, while the sword user and the custom character get ones that switch.
        QTest::newRow("gladiator twice, bow user: display only")
            << "ganyu" << "gladiator" << "gladiator"
            << QStringList{"+gladiator/inertchip:gladiator2pc", "+gladiator/inertchip:gladiator4pc"};
        QTest::newRow("gladiator twice, catalyst user")
            << "kokomi" << "gladiator" << "gladiator"
            << QStringList{"+gladiator/inertchip:gladiator2pc", "+gladiator/inertchip:gladiator4pc"};
        QTest::newRow("gladiator twice, sword user: switches")
            << "ayaka" << "gladiator" << "gladiator"
            << QStringList{"+gladiator/flagchip:gladiator2pc", "+gladiator/flagchip:gladiator4pc"};
        QTest::newRow("gladiator twice, custom character counts as melee")
            << "diy" << "gladiator" << "gladiator"
            << QStringList{"+gladiator/flagchip:gladiator2pc", "+gladiator/flagchip:gladiator4pc"};
        // All three 4-piece chips are selected although no stack is chosen yet; only the number
        // chips show the stack, and none of them is on.
        QTest::newRow("both witch: the group with no stack chosen")
            << "hutao" << "witch" << "witch"
            << QStringList{"+witch/inertchip:witch2pc", "+witch/inertchip:witch4pc:1", "+witch/inertchip:witch4pc:2",
                           "+witch/inertchip:witch4pc:3", "-witch/ratingchip:witch4pcstack:1",
                           "-witch/ratingchip:witch4pcstack:2", "-witch/ratingchip:witch4pcstack:3"};
        // The 2-piece chip is shown but stays unselected even though both slots hold the set.
        QTest::newRow("thundersoother twice: the 2-piece chip never selected")
            << "raiden" << "thundersoother" << "thundersoother"
            << QStringList{"-thundersoother/inertchip:thundersoother2pc",
                           "+thundersoother/flagchip:thundersoother4pc"};
        // Witch is in slot A, yet blizzard comes first: the order is that of the tile, not of the
        // slots.
        QTest::newRow("witch and blizzard: the tile's order, no 4-piece")
            << "ganyu" << "witch" << "blizzard"
            << QStringList{"+blizzard/flagchip:blizzard2pc", "+witch/inertchip:witch2pc"};
        QTest::newRow("gladiator and echo for a bow user")
            << "ganyu" << "gladiator" << "echo"
            << QStringList{"+gladiator/inertchip:gladiator2pc", "+echo/inertchip:echo2pc"};
        // The number in the id is the stored count from 0 to 3, and the chip reads one higher, so
        // the default count of 1 selects the chip "2".
        QTest::newRow("both gilded dreams: count 1 stored as chip 2")
            << "ganyu" << "glideddream" << "glideddream"
            << QStringList{"+glideddream/displaychip:glideddream2pc", "+glideddream/flagchip:glideddream4pc",
                           "-glideddream/choicechip:glideddream4pccount:0",
                           "+glideddream/choicechip:glideddream4pccount:1",
                           "-glideddream/choicechip:glideddream4pccount:2",
                           "-glideddream/choicechip:glideddream4pccount:3"};
        // A set without controls of its own brings no chips, just as an unknown key does below.
        QTest::newRow("both ocean-hued: nothing") << "kokomi" << "oceanhued" << "oceanhued" << QStringList{};
        QTest::newRow("an unknown key: nothing") << "ganyu" << "" << "nosuchset" << QStringList{};
    }

    void slotsToRows()
    {
        QFETCH(QString, character);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QStringList, rows);
        QCOMPARE(shownIds(withSets(a, b, {}, character)), rows);
    }

    // The chips of both sets share one line; a group's 4-piece chips and its
    // number chips stand on lines of their own below.
    void lines_data()
    {
        // Each string is one line of the tile, with the ids on it joined by blanks, so a chip
        // moved to another line changes the list.
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QStringList>("lines");
        const QString h = QStringLiteral("heading:Artifact Bonus");
        QTest::newRow("two sets") << "witch" << "blizzard"
                                  << QStringList{h, "artifact/blizzard/flagchip:blizzard2pc artifact/witch/inertchip:witch2pc"};
        QTest::newRow("both witch")
            << "witch" << "witch"
            << QStringList{h, "artifact/witch/inertchip:witch2pc",
                           "artifact/witch/inertchip:witch4pc:1 artifact/witch/inertchip:witch4pc:2 "
                           "artifact/witch/inertchip:witch4pc:3",
                           "artifact/witch/ratingchip:witch4pcstack:1 artifact/witch/ratingchip:witch4pcstack:2 "
                           "artifact/witch/ratingchip:witch4pcstack:3"};
        QTest::newRow("both gilded dreams")
            << "glideddream" << "glideddream"
            << QStringList{h, "artifact/glideddream/displaychip:glideddream2pc",
                           "artifact/glideddream/flagchip:glideddream4pc",
                           "artifact/glideddream/choicechip:glideddream4pccount:0 "
                           "artifact/glideddream/choicechip:glideddream4pccount:1 "
                           "artifact/glideddream/choicechip:glideddream4pccount:2 "
                           "artifact/glideddream/choicechip:glideddream4pccount:3"};
        // The heading does not depend on the chips; it stays even when there are none.
        QTest::newRow("both ocean-hued: the heading only") << "oceanhued" << "oceanhued" << QStringList{h};
    }

    void lines()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QStringList, lines);
        QCOMPARE(tileLineIds(artifactTileControls(), withSets(a, b)), lines);
    }

    // Labels with their figures; keys in brackets.
    void figures_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<bool>("bothSlots");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        const QString emblem = QStringLiteral("tsuba/inertchip:tsuba4pc");
        // Builds the expected burst label around a figure. The blank at its end belongs to the
        // label and must not be trimmed.
        const auto burst = [](const char *figure) {
            return QStringLiteral("[4 set]: [Elemental Burst Damage] + %1% ").arg(QLatin1String(figure));
        };
        // The bonus is a quarter of the energy recharge: 146 / 4 = 36.5, shown as 37. Rounding
        // ties to the even number would give 36 here, though it would still give 38 for the 37.5
        // below.
        QTest::newRow("emblem ER 146: 36.5 rounds up") << "tsuba" << true << fields({{"allER", 146.0}}) << emblem
                                                       << burst("37");
        QTest::newRow("emblem ER 150: 37.5 rounds up") << "tsuba" << true << fields({{"allER", 150.0}}) << emblem
                                                       << burst("38");
        QTest::newRow("emblem ER 200") << "tsuba" << true << fields({{"allER", 200.0}}) << emblem << burst("50");
        // 320 / 4 would be 80, but the bonus stops at 75.
        QTest::newRow("emblem ER 320: at most 75") << "tsuba" << true << fields({{"allER", 320.0}}) << emblem
                                                   << burst("75");
        // With only one slot filled the figure is a plain 15; with both slots it is worked out
        // from the stack and has one decimal, as the next row shows.
        QTest::newRow("witch 2-piece alone: whole 15")
            << "witch" << false << QVariantMap() << "witch/inertchip:witch2pc" << "[2 set]: [Pyro Damage] +15% ";
        QTest::newRow("witch 4-piece, no stack: 15.0")
            << "witch" << true << QVariantMap() << "witch/inertchip:witch2pc" << "[2 set]: [Pyro Damage] +15.0% ";
        // Each stack adds 7.5 to the base of 15, so one gives 22.5 and three give 37.5.
        QTest::newRow("witch 4-piece, 1 stack")
            << "witch" << true << fields({{"witch4pcstack", 1}}) << "witch/inertchip:witch2pc"
            << "[2 set]: [Pyro Damage] +22.5% ";
        QTest::newRow("witch 4-piece, 3 stacks")
            << "witch" << true << fields({{"witch4pcstack", 3}}) << "witch/inertchip:witch2pc"
            << "[2 set]: [Pyro Damage] +37.5% ";
        // Each step of the count trades 50 EM for 14% ATK: 0 gives 0% and 150, 1 gives 14% and
        // 100, 3 gives 42% and 0.
        QTest::newRow("gilded dreams count 0")
            << "glideddream" << true << fields({{"glideddream4pccount", 0}}) << "glideddream/flagchip:glideddream4pc"
            << "[4 set]: [ATK] + 0% [EM] 150";
        QTest::newRow("gilded dreams default count 1")
            << "glideddream" << true << QVariantMap() << "glideddream/flagchip:glideddream4pc"
            << "[4 set]: [ATK] + 14% [EM] 100";
        QTest::newRow("gilded dreams count 3")
            << "glideddream" << true << fields({{"glideddream4pccount", 3}}) << "glideddream/flagchip:glideddream4pc"
            << "[4 set]: [ATK] + 42% [EM] 0";
        // No stack field is given, so this relies on the default of 2, where the 2-piece bonus
        // doubles from 25 to 50.
        QTest::newRow("pale flame 2 stacks doubles physical")
            << "pale" << true << QVariantMap() << "pale/inertchip:pale2pc" << "[2 set]: [Physical Damage] +50% ";
        QTest::newRow("pale flame 2 stacks ATK")
            << "pale" << true << QVariantMap() << "pale/inertchip:pale4pc" << "[4 set]: [ATK] + 18% ";
        QTest::newRow("pale flame 1 stack") << "pale" << true << fields({{"pale4pcstack", 1}})
                                            << "pale/inertchip:pale2pc" << "[2 set]: [Physical Damage] +25% ";
        QTest::newRow("husk 3 stacks")
            << "husk" << true << fields({{"husk4pcstack", 3}}) << "husk/inertchip:husk4pc"
            << "[4 set]: [DEF] + 18% & [Geo Damage] +18%";
        // The default is 4 stacks. The figures fit a base of 8 with 10 more for each stack: 8 + 4
        // * 10 = 48, and 8 alone without a stack.
        QTest::newRow("vermillion 4 stacks")
            << "vermillion" << true << QVariantMap() << "vermillion/inertchip:vermillion4pc" << "[4 set]: [ATK] + 48%";
        QTest::newRow("vermillion no stack")
            << "vermillion" << true << fields({{"vermillion4pcstack", 0}}) << "vermillion/inertchip:vermillion4pc"
            << "[4 set]: [ATK] + 8%";
        QTest::newRow("heart of depth: no blank after the colon")
            << "heartofdepth" << true << QVariantMap() << "heartofdepth/inertchip:heartofdepth4pc"
            << "[4 set]:[Normal Attack DMG]/[Charged Attack DMG]+30%";
        QTest::newRow("blizzard frozen") << "blizzard" << true << QVariantMap() << "blizzard/flagchip:blizzardfrozen"
                                         << "[4 set]: [Crit Rate] +20%([frozen])";
    }

    void figures()
    {
        QFETCH(QString, set);
        QFETCH(bool, bothSlots);
        QFETCH(QVariantMap, fields);
        QFETCH(QString, id);
        QFETCH(QString, label);
        // When only one slot is wanted, "blood" fills slot B so that the set under test has no
        // 4-piece bonus. The local variable hides the helper named fields here.
        QCOMPARE(labelOf(withSets(set, bothSlots ? set : QStringLiteral("blood"), fields), id), label);
    }

    // The tooltip of the Heart of Depth chip keeps the usual ": ".
    void heartOfDepthTooltip()
    {
        const MyHomePageState s = withSets("heartofdepth", "heartofdepth");
        const ControlDescriptor *c =
            findControl(artifactTileControls(), QStringLiteral("artifact/heartofdepth/inertchip:heartofdepth4pc"));
        QVERIFY(c);
        // The label and the tooltip differ by one blank after the colon, so the two are checked
        // apart.
        QCOMPARE(resolveControl(*c, s, kBracketKeys).tooltip,
                 QStringLiteral("[4 set]: [Normal Attack DMG]/[Charged Attack DMG]+30%"));
    }

    void gildedDreamsCountChips()
    {
        MyHomePageState s = withSets("glideddream", "glideddream");
        // The number at the end of the id is the stored count, one lower than the number on the
        // chip.
        QVERIFY(tap(s, "glideddream/choicechip:glideddream4pccount:3").rebuild); // the chip "4"
        QCOMPARE(s.glideddream4pccount, 3);
        QCOMPARE(labelOf(s, "glideddream/flagchip:glideddream4pc"), QStringLiteral("[4 set]: [ATK] + 42% [EM] 0"));
        // Tapping the selected chip again keeps the count and still asks for a rebuild; the stack
        // chips of other sets go back to 0 instead.
        QVERIFY(tap(s, "glideddream/choicechip:glideddream4pccount:3").rebuild); // a choice does not clear
        QCOMPARE(s.glideddream4pccount, 3);
        QVERIFY(tap(s, "glideddream/choicechip:glideddream4pccount:0").rebuild); // the chip "1"
        QCOMPARE(s.glideddream4pccount, 0);
    }

    // One case per tap kind of the tile.
    void taps_data()
    {
        // "before" holds fields stored before the tap, and "after" holds the fields whose values
        // are checked once it is done.
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QVariantMap>("after");
        QTest::addColumn<bool>("rebuild");
        // Only the tapped flag goes off; the 4-piece flag stays on although the 2-piece one is now
        // off.
        QTest::newRow("flag chip switches its flag off")
            << "ganyu" << "blizzard" << "blizzard" << QVariantMap() << "blizzard/flagchip:blizzard2pc"
            << fields({{"blizzard2pc", false}, {"blizzard4pc", true}}) << true;
        QTest::newRow("sword user switches gladiator off")
            << "ayaka" << "gladiator" << "gladiator" << QVariantMap() << "gladiator/flagchip:gladiator4pc"
            << fields({{"gladiator4pc", false}, {"gladiator2pc", true}}) << true;
        // An inert chip accepts the tap without an error but changes nothing and asks for no
        // rebuild.
        QTest::newRow("bow user's gladiator chip does nothing")
            << "ganyu" << "gladiator" << "gladiator" << QVariantMap() << "gladiator/inertchip:gladiator4pc"
            << fields({{"gladiator4pc", true}}) << false;
        QTest::newRow("thundersoother 2-piece does nothing")
            << "raiden" << "thundersoother" << "blood" << QVariantMap()
            << "thundersoother/inertchip:thundersoother2pc" << QVariantMap() << false;
        // A display chip changes nothing either, yet it does ask for a rebuild, which sets it
        // apart from an inert one.
        QTest::newRow("rebuild chip changes nothing")
            << "ganyu" << "blood" << "echo" << QVariantMap() << "blood/displaychip:blood2pc"
            << fields({{"blood2pc", true}}) << true;
        QTest::newRow("witch stack chip sets its stack")
            << "hutao" << "witch" << "witch" << QVariantMap() << "witch/ratingchip:witch4pcstack:2"
            << fields({{"witch4pcstack", 2}}) << true;
        // The stack is 2 already, so tapping the chip 2 clears it to 0.
        QTest::newRow("witch stack chip again clears")
            << "hutao" << "witch" << "witch" << fields({{"witch4pcstack", 2}}) << "witch/ratingchip:witch4pcstack:2"
            << fields({{"witch4pcstack", 0}}) << true;
        // The stack starts at 2 by default, so the very first tap on chip 2 clears it.
        QTest::newRow("pale flame stack chip clears")
            << "eula" << "pale" << "pale" << QVariantMap() << "pale/ratingchip:pale4pcstack:2"
            << fields({{"pale4pcstack", 0}}) << true;
    }

    void taps()
    {
        QFETCH(QString, character);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QVariantMap, before);
        QFETCH(QString, id);
        QFETCH(QVariantMap, after);
        QFETCH(bool, rebuild);
        MyHomePageState s = withSets(a, b, before, character);
        const DispatchResult r = tap(s, id);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.rebuild, rebuild);
        // The wanted state is built in the same way, but with the result written straight into its
        // fields. Comparing the shown chips of both states then catches changes in the selection
        // that the row does not list.
        MyHomePageState want = withSets(a, b, before, character);
        storeFields(want, after);
        // Every field the chips show, and nothing else, as expected.
        QCOMPARE(shownIds(s), shownIds(want));
        // The chip's label may depend on the field just changed, so it is compared as well.
        QCOMPARE(labelOf(s, id), labelOf(want, id));
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            // The type of the expected value picks the reader, so a flag must be given as a bool
            // and a stack or count as an int in the table.
            const QVariant got = it.value().typeId() == QMetaType::Bool
                                     ? QVariant(readBoolField(s, it.key()).value_or(false))
                                     : QVariant(readIntField(s, it.key()).value_or(-1));
            QCOMPARE(got, it.value());
        }
    }

    // A flag switched by hand holds until the next set choice.
    void setChoiceRestoresHandSwitchedFlags()
    {
        MyHomePageState s = withSets("blizzard", "blizzard");
        tap(s, "blizzard/flagchip:blizzardfrozen");
        // The frozen chip is the third one shown for this set. value() gives an empty string if
        // the list is shorter, so the check fails without reading past the end.
        QCOMPARE(shownIds(s).value(2), QStringLiteral("-blizzard/flagchip:blizzardfrozen"));
        // Choosing the set that slot B holds already is enough to work out the flags again, which
        // undoes the tap.
        artifactstatcontrol(s, u"B", u"blizzard");
        QCOMPARE(shownIds(s).value(2), QStringLiteral("+blizzard/flagchip:blizzardfrozen"));
    }

    // Each set's chips in its two shades; number chips keep the default look.
    void colours_data()
    {
        // The colours are read from the descriptor itself, so no state is needed.
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("unselected");
        QTest::newRow("blizzard") << "blizzard" << "blizzard/flagchip:blizzard2pc" << swatchColor(Swatch::Blue, 300)
                                  << swatchColor(Swatch::Blue, 200);
        // The frozen chip uses shades one step darker than the 2-piece chip of the same set: 400
        // and 300 instead of 300 and 200.
        QTest::newRow("blizzard frozen") << "blizzard" << "blizzard/flagchip:blizzardfrozen"
                                         << swatchColor(Swatch::Blue, 400) << swatchColor(Swatch::Blue, 300);
        QTest::newRow("gilded dreams 4-piece") << "glideddream" << "glideddream/flagchip:glideddream4pc"
                                               << swatchColor(Swatch::BlueGrey, 300)
                                               << swatchColor(Swatch::BlueGrey, 200);
        QTest::newRow("husk 4-piece") << "husk" << "husk/inertchip:husk4pc" << swatchColor(Swatch::Yellow, 900)
                                      << swatchColor(Swatch::Yellow, 700);
        QTest::newRow("royal") << "royal" << "royal/flagchip:royal4pc" << swatchColor(Swatch::Blue, 500)
                               << swatchColor(Swatch::Blue, 200);
        // Empty strings mean that the descriptor sets no colour of its own.
        QTest::newRow("witch stack chip") << "witch" << "witch/ratingchip:witch4pcstack:1" << QString() << QString();
    }

    void colours()
    {
        QFETCH(QString, set);
        QFETCH(QString, id);
        QFETCH(QString, selected);
        QFETCH(QString, unselected);
        const ControlDescriptor *c = findControl(artifactTileControls(), QStringLiteral("artifact/") + id);
        // Must come before the colour checks, since an unknown id gives a null pointer.
        QVERIFY(c);
        QCOMPARE(c->selectedColor, selected);
        QCOMPARE(c->backgroundColor, unselected);
    }

    // A tap anywhere on the page finds its descriptor by id.
    void idsAreUniqueOnThePage()
    {
        QSet<QString> ids;
        // The three tiles share one set of ids here, so a clash between two tiles is found as well
        // as one inside a single tile.
        for (const auto *list : {&characterTileControls(), &weaponTileControls(), &artifactTileControls()})
            for (const ControlDescriptor &c : *list) {
                // The test comes before the insert; the other way round, each id would be found as
                // its own duplicate.
                QVERIFY2(!ids.contains(c.id), qPrintable(c.id));
                ids.insert(c.id);
            }
    }
};

LUMIVANE_TEST(ArtifactTileTest)
#include "artifacttile_test.moc"
