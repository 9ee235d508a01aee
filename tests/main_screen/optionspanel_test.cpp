/*
 * Checks how the options panel turns control descriptors into tiles, lines and model rows. A state
 * with its current character goes into optionsPanel, or a plain list of descriptors into
 * controlLines; both return lines of keyed rows and fill a ControlTable through which a later
 * touch finds its control. The helpers write tiles and lines out as short strings, so a wrong
 * order, grouping or placement shows as a readable difference. The tests go from whole panels to
 * the lines of single characters, then to the placement rules on made-up controls, and last to the
 * values in the rows.
 */
#include "core/state/state.h"
#include "main_screen/panels/optionspanel.h"
#include "testregistry.h"

#include <QTest>

namespace {

// Brackets show that a text went through translation.
const Translate kTr = [](const QString &key) { return u'[' + key + u']'; };

// Tiles as "key:title:open" (open = o, closed = c).
QStringList tiles(const OptionsPanelView &view)
{
    QStringList out;
    for (const OptionsTile &t : view.tiles)
        out << t.key + u':' + t.title + u':' + (t.initiallyExpanded ? u'o' : u'c');
    return out;
}

// Each line as the ids of its controls joined by spaces.
QStringList lineIds(const std::vector<ControlLine> &lines)
{
    // Also checks that a line's key is "line:" plus the id of its first control. A wrong key adds
    // an extra entry to the result, which makes the caller's comparison fail.
    QStringList out;
    for (const ControlLine &line : lines) {
        QStringList ids;
        for (const KeyedRow &row : line.controls)
            ids << row.key;
        out << ids.join(u' ');
        // value(0) gives an empty string for a line without controls, where indexing would go out
        // of range.
        if (line.key != QStringLiteral("line:") + ids.value(0))
            out << QStringLiteral("<bad key %1>").arg(line.key);
    }
    return out;
}

// The id becomes "flagchip:" plus the field name, which is what the expected lines show.
ControlDescriptor chip(const QString &field, LineBreak line = LineBreak::Auto)
{
    ControlDescriptor c = flagChip(field, {labelLiteral(field)});
    c.line = line;
    return c;
}

ControlDescriptor slider(const QString &field, LineBreak line = LineBreak::Auto)
{
    ControlDescriptor c = intSlider(field, {0, 10, 10}, {labelLiteral(field)});
    c.line = line;
    return c;
}

// Takes the descriptor by value and returns the changed copy, so it can wrap chip() and slider()
// inside a list.
ControlDescriptor placed(ControlDescriptor c, LineAlign align, int gapBefore)
{
    c.align = align;
    c.gapBefore = gapBefore;
    return c;
}

// Each line as "align gap: ids".
QStringList placedLines(const std::vector<ControlLine> &lines)
{
    QStringList out;
    const QStringList ids = lineIds(lines);
    for (size_t i = 0; i < lines.size(); ++i)
        out << QStringLiteral("%1 %2: %3").arg(lines[i].align).arg(lines[i].gapBefore).arg(ids.value(qsizetype(i)));
    return out;
}

// The position of the name in controlRoles() is the key to the value. The name has to be spelled
// as it is there: an unknown one gives -1 and with it an empty QVariant, which reads as 0, false
// or an empty text.
QVariant role(const KeyedRow &row, const char *name)
{
    return row.values.value(int(controlRoles().indexOf(QLatin1String(name))));
}

} // namespace

// Lets a list of descriptors be stored in a QVariant, which a test data column needs. The macro
// has to stand at global scope, so it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(QList<ControlDescriptor>)

class OptionsPanelTest : public QObject {
    Q_OBJECT
private slots:
    void tilesInOrder_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QStringList>("tiles");
        // The keys stay untranslated while the titles carry brackets. The first three tiles start
        // open and the last two closed.
        const QStringList usual{"character:[Character]:o", "weapon:[Weapon]:o", "artifact:[Artifact]:o",
                                "usualBuffs:[Usual Buffs]:c", "manualAdjusts:[Manual Adjusts]:c"};
        QTest::newRow("ganyu") << "ganyu" << usual;
        QTest::newRow("tartaglia") << "tartaglia" << usual;
        QTest::newRow("custom character: its own tile last") << "diy" << (QStringList(usual) << "diy:[diy]:c");
    }

    void tilesInOrder()
    {
        QFETCH(QString, character);
        QFETCH(QStringList, tiles);
        MyHomePageState s;
        s.currentcharacter = character;
        ControlTable table;
        const OptionsPanelView view = optionsPanel(s, kTr, table);
        QCOMPARE(view.title, QStringLiteral("[Options Panel]"));
        // The :: picks the helper function, since the fetched list of the same name hides it here.
        QCOMPARE(::tiles(view), tiles);
    }

    // A closed tile is not laid out, yet its controls still answer a touch.
    void closedTilesHaveNoLines()
    {
        MyHomePageState s;
        ControlTable table;
        // The callback receives a tile's key and its initial state and decides whether it is open.
        // The artifact tile would start open and is closed here, while the two tiles that start
        // closed stay closed.
        const OptionsPanelView view =
            optionsPanel(s, kTr, table, [](const QString &key, bool initial) { return key == u"weapon" || (initial && key != u"artifact"); });
        QStringList withLines;
        for (const OptionsTile &t : view.tiles)
            if (!t.lines.empty())
                withLines.append(t.key);
        QCOMPARE(withLines, (QStringList{QStringLiteral("character"), QStringLiteral("weapon")}));
        QCOMPARE(view.tiles.size(), size_t(5));
        // The usual buffs tile has no lines in this view, yet its controls are in the table.
        QVERIFY(table.contains(QStringLiteral("usualBuffs/flagchip:bennetqOn")));
        ControlTable all;
        optionsPanel(s, kTr, all);
        // The second panel uses the initial states. Equal sizes show that the number of registered
        // controls does not depend on which tiles are open.
        QCOMPARE(table.size(), all.size());
    }

    // The "Character" tile of each character, line by line.
    void characterTileLines_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QStringList>("lines");
        // The headings are controls with lines of their own, and they stay when no control follows
        // them, as the tartaglia row shows.
        const QString t = QStringLiteral("heading:Talents");
        const QString c = QStringLiteral("heading:Constellation");
        QTest::newRow("ganyu: talent chips side by side")
            << "ganyu"
            << QStringList{t, "ganyu/flagchip:undividedheartOn ganyu/flagchip:harmonybetweenheavenandearthOn", c,
                           "ganyu/flagchip:ganyuc1On"};
        QTest::newRow("yoimiya: a slider line")
            << "yoimiya"
            << QStringList{t, "yoimiya/slider:tricksofthetroublemakerstack", c,
                           "yoimiya/flagchip:aprocessionofbonfiresOn"};
        QTest::newRow("hutao")
            << "hutao"
            << QStringList{t, "hutao/flagchip:lowhpOn hutao/flagchip:paramitapapilioOn", c,
                           "hutao/flagchip:hutaoc2On hutao/flagchip:hutaoc6On"};
        QTest::newRow("eula: a chip alone, a chip beside a slider, a slider")
            << "eula"
            << QStringList{t, "eula/flagchip:grimheart1On", "eula/flagchip:grimheart2On eula/slider:grimheartstack",
                           "eula/slider:glacialilluminationstack", c,
                           "eula/flagchip:eulac1On eula/flagchip:eulac4On"};
        // Two chips show the field zhonglieOn, so the second has a suffix in its id. With equal
        // ids the two could not be told apart in the table.
        QTest::newRow("zhongli: a chip beside his slider between two chips alone")
            << "zhongli"
            << QStringList{t, "zhongli/flagchip:zhonglieOn",
                           "zhongli/flagchip:zhonglieOn:resonantwaves zhongli/slider:resonantwavesstack",
                           "zhongli/displaychip:dominanceofearth", c};
        QTest::newRow("tartaglia: headings only") << "tartaglia" << QStringList{t, c};
        // The reaction chips come before the first heading, and their ids carry no character
        // prefix.
        QTest::newRow("diy: both reaction chips in one line")
            << "diy" << QStringList{"flagchip:aggravateOn flagchip:spreadOn", t, c};
    }

    void characterTileLines()
    {
        QFETCH(QString, character);
        QFETCH(QStringList, lines);
        MyHomePageState s;
        s.currentcharacter = character;
        ControlTable table;
        const OptionsPanelView view = optionsPanel(s, kTr, table);
        QCOMPARE(view.tiles.front().key, QStringLiteral("character"));
        QCOMPARE(lineIds(view.tiles.front().lines), lines);
    }

    // Placements that characters ask for: the line a control stands on (its
    // alignment) and the control's own width.
    void characterPlacement_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("align");
        QTest::addColumn<int>("width");
        // The width belongs to the control, the alignment to the line it stands on. A width of 0
        // means that the character asks for none.
        QTest::newRow("yoimiya: a slider 150 wide") << "yoimiya" << "yoimiya/slider:tricksofthetroublemakerstack"
                                                    << "start" << 150;
        QTest::newRow("raiden: her slider centred") << "raiden" << "raiden/slider:resolvestack" << "center" << 0;
        QTest::newRow("hutao: talent chips centred") << "hutao" << "hutao/flagchip:paramitapapilioOn" << "center"
                                                     << 0;
        QTest::newRow("eula: glacial slider centred")
            << "eula" << "eula/slider:glacialilluminationstack" << "center" << 0;
        QTest::newRow("ayato: stack slider centred") << "ayato" << "ayato/slider:namisenstack" << "center" << 0;
        QTest::newRow("yelan: drop-down 50 wide, centred") << "yelan" << "yelan/dropdown:yelanpartynum" << "center"
                                                           << 50;
        QTest::newRow("yelan: constellation drop-down") << "yelan" << "yelan/dropdown:yelanc4stack" << "center"
                                                        << 50;
        QTest::newRow("yelan: chips at the start") << "yelan" << "yelan/flagchip:yelanc6On" << "start" << 0;
    }

    void characterPlacement()
    {
        QFETCH(QString, character);
        QFETCH(QString, id);
        QFETCH(QString, align);
        QFETCH(int, width);
        MyHomePageState s;
        s.currentcharacter = character;
        ControlTable table;
        const OptionsPanelView view = optionsPanel(s, kTr, table);
        // Looks through all lines of the character tile for the id and returns at the first match.
        // Reaching the end means the control is not laid out, which fails the test rather than
        // passing it unchecked.
        for (const ControlLine &line : view.tiles.front().lines)
            for (const KeyedRow &row : line.controls)
                if (row.key == id) {
                    QCOMPARE(line.align, align);
                    QCOMPARE(role(row, "width").toInt(), width);
                    return;
                }
        QFAIL(qPrintable(QStringLiteral("no control %1").arg(id)));
    }

    // A chip shares the line of the chips before it unless it or the line's
    // last control stands alone; hidden controls leave no trace but are
    // still in the table, so a late tap on one finds its handler.
    void linesOfMixedControls()
    {
        ControlDescriptor hidden = chip(QStringLiteral("ganyuc1On"));
        // Hides the chip whatever the state is.
        hidden.shownWhen = [](const MyHomePageState &) { return false; };
        // This local variable hides the slider() helper for the rest of the function.
        const ControlDescriptor slider =
            intSlider(QStringLiteral("resolvestack"), {0, 60, 60}, {labelLiteral(QStringLiteral("s"))});
        const std::vector<ControlDescriptor> controls{
            chip(QStringLiteral("aggravateOn")), chip(QStringLiteral("spreadOn"), LineBreak::Own),
            chip(QStringLiteral("lowhpOn")),     hidden,
            chip(QStringLiteral("hutaoc2On")),   slider,
            chip(QStringLiteral("hutaoc6On")),   chip(QStringLiteral("yaec2On")),
        };
        const MyHomePageState s;
        ControlTable table;
        // spreadOn stands alone, so lowhpOn has to open a new line. The hidden chip after it does
        // not break that line, and hutaoc2On joins it. The slider takes a line to itself, and the
        // last two chips share the fifth.
        QCOMPARE(lineIds(controlLines(controls, s, kTr, table)),
                 (QStringList{"flagchip:aggravateOn", "flagchip:spreadOn", "flagchip:lowhpOn flagchip:hutaoc2On",
                              "slider:resolvestack", "flagchip:hutaoc6On flagchip:yaec2On"}));
        // Eight controls go in and eight are registered, although only seven appear on the lines.
        QCOMPARE(table.size(), qsizetype(controls.size()));
        QVERIFY(table.contains(QStringLiteral("flagchip:ganyuc1On")));
    }

    // How each line break, alignment and gap places controls on lines.
    void placement_data()
    {
        QTest::addColumn<QList<ControlDescriptor>>("controls");
        QTest::addColumn<QStringList>("lines");
        const QString a = QStringLiteral("aOn"), b = QStringLiteral("bOn"), c = QStringLiteral("cOn");
        const QString s = QStringLiteral("sstack"), t = QStringLiteral("tstack");
        // Auto lets chips gather on one line, while a slider closes the line before it and the one
        // it stands on. That makes three lines out of these four controls.
        QTest::newRow("auto: chips share, a slider stands alone")
            << QList{chip(a), chip(b), slider(s), chip(c)}
            << QStringList{"start 0: flagchip:aOn flagchip:bOn", "start 0: slider:sstack", "start 0: flagchip:cOn"};
        // Own works in both directions: b does not go onto a's line, and c does not go onto b's.
        QTest::newRow("own: alone, and the next chip starts afresh")
            << QList{chip(a), chip(b, LineBreak::Own), chip(c)}
            << QStringList{"start 0: flagchip:aOn", "start 0: flagchip:bOn", "start 0: flagchip:cOn"};
        // Join puts a beside the slider but does not open the slider's line to others, so b starts
        // a new one.
        QTest::newRow("join: a chip beside a slider")
            << QList{slider(s), chip(a, LineBreak::Join), chip(b)}
            << QStringList{"start 0: slider:sstack flagchip:aOn", "start 0: flagchip:bOn"};
        QTest::newRow("join: a slider beside a chip line, which still takes chips")
            << QList{chip(a), slider(s, LineBreak::Join), chip(b)}
            << QStringList{"start 0: flagchip:aOn slider:sstack flagchip:bOn"};
        // Start opens a new line that stays open to chips, even when a slider begins it. The last
        // slider is auto and therefore leaves that line.
        QTest::newRow("start: a slider line that auto chips share")
            << QList{chip(a), slider(s, LineBreak::Start), chip(b), chip(c), slider(t)}
            << QStringList{"start 0: flagchip:aOn", "start 0: slider:sstack flagchip:bOn flagchip:cOn",
                           "start 0: slider:tstack"};
        QTest::newRow("start: two in a row make two lines")
            << QList{chip(a, LineBreak::Start), chip(b, LineBreak::Start)}
            << QStringList{"start 0: flagchip:aOn", "start 0: flagchip:bOn"};
        // With no line to join yet, a is placed as an ordinary chip. The two sliders can join
        // afterwards, since a join does not depend on the kind of control.
        QTest::newRow("join first: placed as auto")
            << QList{chip(a, LineBreak::Join), chip(b), slider(s, LineBreak::Join), slider(t, LineBreak::Join)}
            << QStringList{"start 0: flagchip:aOn flagchip:bOn slider:sstack slider:tstack"};
        QTest::newRow("beside: joins the chip's line as join does, which still takes chips")
            << QList{chip(a, LineBreak::Start), slider(s, LineBreak::Beside), chip(b), chip(c, LineBreak::Start)}
            << QStringList{"start 0: flagchip:aOn slider:sstack flagchip:bOn", "start 0: flagchip:cOn"};
        QTest::newRow("join first: a slider stays alone")
            << QList{slider(s, LineBreak::Join), chip(a)}
            << QStringList{"start 0: slider:sstack", "start 0: flagchip:aOn"};
        // Only the control that opens a line decides its alignment and gap: b's gap of 20 and c's
        // gap of 5 have no effect, because both controls come second on their lines.
        QTest::newRow("align and gap: of the control that starts the line")
            << QList{placed(chip(a, LineBreak::Start), LineAlign::Center, 10),
                     placed(chip(b), LineAlign::Start, 20), placed(slider(s), LineAlign::Center, 0),
                     placed(chip(c, LineBreak::Join), LineAlign::Start, 5)}
            << QStringList{"center 10: flagchip:aOn flagchip:bOn", "center 0: slider:sstack flagchip:cOn"};
    }

    void placement()
    {
        QFETCH(QList<ControlDescriptor>, controls);
        QFETCH(QStringList, lines);
        const MyHomePageState s;
        ControlTable table;
        // The braces copy the column's QList into the container that controlLines takes.
        QCOMPARE(placedLines(controlLines({controls.begin(), controls.end()}, s, kTr, table)), lines);
    }

    // The line's alignment and gap reach the model's line rows, and a
    // control's width, whether it keeps beside the one before, and whether
    // its caption may give way reach its control row.
    void lineAndWidthRoles()
    {
        ControlDescriptor wide = slider(QStringLiteral("sstack"), LineBreak::Start);
        wide.width = 150;
        wide.align = LineAlign::Center;
        wide.gapBefore = 10;
        const MyHomePageState s;
        ControlTable table;
        ControlDescriptor field = numberField(QStringLiteral("manualatk"), QStringLiteral("manualatkcontroller"), 4,
                                              {labelKey(QStringLiteral("Bonus atk"))});
        // Beside joins the line as Join does, but it also sets the row's "beside" value, which the
        // joined chip must not have.
        field.line = LineBreak::Beside;
        field.captionFromWidth = 420;
        const std::vector<ControlLine> lines =
            controlLines({wide, chip(QStringLiteral("aOn"), LineBreak::Join), field}, s, kTr, table);
        // All three controls have to share one line, or the checks by index below would look at
        // the wrong rows.
        QCOMPARE(lines.size(), size_t(1));
        const KeyedRow row = controlLineRow(lines.front());
        // Works like role(), but for the values of a line, which have their own list of role
        // names.
        const auto lineRole = [&](const char *name) {
            return row.values.value(int(controlLineRoles().indexOf(QLatin1String(name))));
        };
        QCOMPARE(lineRole("align").toString(), QStringLiteral("center"));
        QCOMPARE(lineRole("gapBefore").toInt(), 10);
        // The controls of a line travel as nested rows inside one of the line's values.
        const KeyedRows controls = lineRole("controls").value<KeyedRows>();
        QCOMPARE(controls.rows.size(), size_t(3));
        QCOMPARE(role(controls.rows[0], "width").toInt(), 150);
        QCOMPARE(role(controls.rows[1], "width").toInt(), 0);
        for (int i : {0, 1})
            QVERIFY(!role(controls.rows[i], "beside").toBool() && role(controls.rows[i], "captionFromWidth").toInt() == 0);
        QVERIFY(role(controls.rows[2], "beside").toBool());
        QCOMPARE(role(controls.rows[2], "captionFromWidth").toInt(), 420);
    }

    // A row shows the state it was built from: the chip's selection and its
    // translated label and tooltip.
    void chipRowsShowTheState()
    {
        MyHomePageState s;
        s.currentcharacter = QStringLiteral("ganyu");
        s.undividedheartOn = true;
        ControlTable table;
        const OptionsPanelView view = optionsPanel(s, kTr, table);
        const KeyedRow &heart = view.tiles.front().lines.at(1).controls.at(0);
        const KeyedRow &harmony = view.tiles.front().lines.at(1).controls.at(1);
        QCOMPARE(role(heart, "kind").toString(), QStringLiteral("filterChip"));
        QCOMPARE(role(heart, "label").toString(), QStringLiteral("[Undivided Heart: CRIT Rate + 20%]"));
        QCOMPARE(role(heart, "tooltip").toString(), role(heart, "label").toString());
        QCOMPARE(role(heart, "selected").toBool(), true);
        // Only undividedheartOn was set, so the chip beside it has to stay unselected.
        QCOMPARE(role(harmony, "selected").toBool(), false);
    }

    void tileRowCarriesItsOpenState()
    {
        MyHomePageState s;
        s.currentcharacter = QStringLiteral("ganyu");
        ControlTable table;
        const OptionsPanelView view = optionsPanel(s, kTr, table);
        const OptionsTile &character = view.tiles.front();
        // The open state comes from the argument and not from the tile's initial state, so the
        // same tile has to give both values.
        for (bool open : {true, false}) {
            const KeyedRow row = optionsTileRow(character, open);
            QCOMPARE(row.key, QStringLiteral("character"));
            QCOMPARE(row.values.value(int(optionsTileRoles().indexOf(QStringLiteral("expanded")))).toBool(), open);
            const QVariant lines = row.values.value(int(optionsTileRoles().indexOf(QStringLiteral("lines"))));
            // The row carries the tile's lines in both cases: passing false changes the flag but
            // does not drop lines that are already laid out.
            QCOMPARE(lines.value<KeyedRows>().rows.size(), character.lines.size());
        }
    }
};

LUMIVANE_TEST(OptionsPanelTest)
#include "optionspanel_test.moc"
