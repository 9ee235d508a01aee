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
    QStringList out;
    for (const ControlLine &line : lines) {
        QStringList ids;
        for (const KeyedRow &row : line.controls)
            ids << row.key;
        out << ids.join(u' ');
        if (line.key != QStringLiteral("line:") + ids.value(0))
            out << QStringLiteral("<bad key %1>").arg(line.key);
    }
    return out;
}

ControlDescriptor chip(const QString &field, bool ownRow = false)
{
    ControlDescriptor c = flagChip(field, {labelLiteral(field)});
    c.ownRow = ownRow;
    return c;
}

} // namespace

class OptionsPanelTest : public QObject {
    Q_OBJECT
private slots:
    void tilesInOrder_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QStringList>("tiles");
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
        QCOMPARE(::tiles(view), tiles);
    }

    // The "Character" tile of each character, line by line.
    void characterTileLines_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QStringList>("lines");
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
        QTest::newRow("tartaglia: headings only") << "tartaglia" << QStringList{t, c};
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

    // A chip shares the line of the chips before it unless it or the line's
    // last control stands alone; hidden controls leave no trace but are
    // still in the table, so a late tap on one finds its handler.
    void linesOfMixedControls()
    {
        ControlDescriptor hidden = chip(QStringLiteral("ganyuc1On"));
        hidden.shownWhen = [](const MyHomePageState &) { return false; };
        const ControlDescriptor slider =
            intSlider(QStringLiteral("resolvestack"), {0, 60, 60}, {labelLiteral(QStringLiteral("s"))});
        const std::vector<ControlDescriptor> controls{
            chip(QStringLiteral("aggravateOn")), chip(QStringLiteral("spreadOn"), true),
            chip(QStringLiteral("lowhpOn")),     hidden,
            chip(QStringLiteral("hutaoc2On")),   slider,
            chip(QStringLiteral("hutaoc6On")),   chip(QStringLiteral("yaec2On")),
        };
        const MyHomePageState s;
        ControlTable table;
        QCOMPARE(lineIds(controlLines(controls, s, kTr, table)),
                 (QStringList{"flagchip:aggravateOn", "flagchip:spreadOn", "flagchip:lowhpOn flagchip:hutaoc2On",
                              "slider:resolvestack", "flagchip:hutaoc6On flagchip:yaec2On"}));
        QCOMPARE(table.size(), qsizetype(controls.size()));
        QVERIFY(table.contains(QStringLiteral("flagchip:ganyuc1On")));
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
        const auto role = [](const KeyedRow &row, const char *name) {
            return row.values.value(int(controlRoles().indexOf(QLatin1String(name))));
        };
        QCOMPARE(role(heart, "kind").toString(), QStringLiteral("filterChip"));
        QCOMPARE(role(heart, "label").toString(), QStringLiteral("[Undivided Heart: CRIT Rate + 20%]"));
        QCOMPARE(role(heart, "tooltip").toString(), role(heart, "label").toString());
        QCOMPARE(role(heart, "selected").toBool(), true);
        QCOMPARE(role(harmony, "selected").toBool(), false);
    }

    void tileRowCarriesItsOpenState()
    {
        MyHomePageState s;
        s.currentcharacter = QStringLiteral("ganyu");
        ControlTable table;
        const OptionsPanelView view = optionsPanel(s, kTr, table);
        const OptionsTile &character = view.tiles.front();
        for (bool open : {true, false}) {
            const KeyedRow row = optionsTileRow(character, open);
            QCOMPARE(row.key, QStringLiteral("character"));
            QCOMPARE(row.values.value(int(optionsTileRoles().indexOf(QStringLiteral("expanded")))).toBool(), open);
            const QVariant lines = row.values.value(int(optionsTileRoles().indexOf(QStringLiteral("lines"))));
            QCOMPARE(lines.value<KeyedRows>().rows.size(), character.lines.size());
        }
    }
};

LUMIVANE_TEST(OptionsPanelTest)
#include "optionspanel_test.moc"
