/*
 * Checks the damage rows and the input controls of the custom character "diy" against values
 * worked out by hand. The row tests build a state with known factors, pass it to diyDamageRows and
 * compare labels, colours and numbers in order. The control tests send text or a tap through
 * applyControl, then read back both the result and the changed state. Labels go through a
 * bracketing translation, so a text that skipped translation fails the comparison. Each test
 * builds its own state, so none depends on another having run.
 */
#include "characterfixture.h"
#include "core/data/roster.h"
#include "core/palette.h"
#include "main_screen/characters/diy.h"
#include "main_screen/handlers/handlers.h"
#include "main_screen/panels/damagepanels.h"
#include "main_screen/panels/optionspanel.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>

namespace {

// Brackets show that a text went through translation.
const Translations &bracketed()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid for the callers.
    static const Translations tr = [] {
        QHash<QString, QString> table;
        for (const char *k : {"Physical", "Cryo", "Pyro", "Anemo", "Electro", "Geo", "Hydro", "Dendro", "Melt",
                              "Vaporize", "Normal Attack Damage", "Charged Attack Damage", "Plunge Damage",
                              "Elemental Skill Damage", "Elemental Burst Damage"})
            table.insert(QString::fromUtf8(k), u'[' + QString::fromUtf8(k) + u']');
        return Translations(table, {});
    }();
    return tr;
}

// Looks a control up by the part of its id after "diy/". The result refers into the list from
// diyTileControls rather than to a copy, so it is usable only as long as that list lives.
const ControlDescriptor &diyControl(const QString &id)
{
    for (const ControlDescriptor &c : diyTileControls())
        if (c.id == QStringLiteral("diy/") + id)
            return c;
    // qFatal ends the whole test program, so a mistyped id can't pass unnoticed and no return is
    // needed after it.
    qFatal("no control %s", qPrintable(id));
}

// The hand-worked fixture: ATK 2000, DEF factor 0.5, resistance multiplier
// 0.9 (Physical 0.8), crit x1.5 in the expectation and x2 on a crit, general
// DMG bonus 20, normal-attack bonus 10 and no other bonus; melt 120 %,
// vaporize 110 %.
MyHomePageState customFixture()
{
    MyHomePageState s = characterFixture(QStringLiteral("diy"));
    // The loop runs over pointers because it has to write to the members themselves; a list of
    // doubles would only zero copies. With these twelve at 0, the general 20 and the normal-attack
    // 10 are the only bonuses left in the hand calculations.
    for (double *b : {&s.bonusPhysicalDMGpercent, &s.bonusPyroDMGpercent, &s.bonusHydroDMGpercent,
                      &s.bonusCryoDMGpercent, &s.bonusElectroDMGpercent, &s.bonusAnemoDMGpercent,
                      &s.bonusGeoDMGpercent, &s.bonusDendroDMGpercent, &s.bonusChargedATKDMGpercent,
                      &s.bonusPlungeATKDMGpercent, &s.bonusSkillDMGpercent, &s.bonusBurstDMGpercent})
        *b = 0;
    s.bonusNormalATKDMGpercent = 10;
    s.meltDMGpercent = 120;
    s.vaporizeDMGpercent = 110;
    // The Electro and Dendro rows are expected at the same 1755 as the other plain elemental rows,
    // so both reactions that would raise them stay off.
    s.aggravateOn = false;
    s.spreadOn = false;
    s.weapon = QStringLiteral("bow");
    return s;
}

// A tile's title and rows, in order.
std::vector<PanelEntry> rowsOf(const PanelEntry &tile)
{
    // The title row is a copy of the tile with its children removed. Clearing the copy leaves the
    // tile intact, so its children can still be appended after it: 1 title and 11 children give 12
    // rows.
    std::vector<PanelEntry> rows{tile};
    rows.front().children.clear();
    rows.insert(rows.end(), tile.children.begin(), tile.children.end());
    return rows;
}

} // namespace

class CustomCharacterTest : public QObject {
    Q_OBJECT
private slots:
    // The normal-attack tile at a multiplier of 150: base 2000 x 150 % =
    // 3000, bonus factor 1 + 0.1 + 0.2 = 1.3, DEF 0.5, so a plain hit is
    // 1950 x resistance: Physical 1560 (x0.8), the others 1755 (x0.9); the
    // expectation is x1.5, the crit x2. Reaction rows multiply their
    // element's row: Cryo melt 1.5 x 120 = 180 %, Pyro vaporize 1.5 x 110 =
    // 165 %, Pyro melt 2 x 120 = 240 %, Hydro vaporize 2 x 110 = 220 %.
    void normalTileByHand_data()
    {
        // Only the non-crit value is listed per row; the test derives the expectation (x1.5) and
        // the crit (x2) from it.
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("nc");
        QTest::addColumn<QString>("labelColour");
        QTest::addColumn<QString>("element");
        const QString black = kBlack;
        const QString red = swatchColor(Swatch::Red);
        const QString d = QStringLiteral("[Normal Attack Damage]:(150.0%)");
        // The number that opens each tag is the row's position in the tile counted from 1, and the
        // test reads it back to choose the row. A row inserted here shifts the numbers of all that
        // follow.
        QTest::newRow("1 physical (title)") << "[Physical]" + d << 1560.0 << black << "physical";
        QTest::newRow("2 cryo") << "[Cryo]" + d << 1755.0 << black << "cryo";
        // A reaction row's percentage is its multiplier on the element's plain row, not on the
        // attack: 1755 x 1.8 = 3159.
        QTest::newRow("3 cryo melt") << "[Cryo][Melt]:(180.0%)" << 1755.0 * 1.8 << red << "cryo";
        QTest::newRow("4 pyro") << "[Pyro]" + d << 1755.0 << black << "pyro";
        QTest::newRow("5 pyro vaporize") << "[Pyro][Vaporize]:(165.0%)" << 1755.0 * 1.65 << red << "pyro";
        QTest::newRow("6 pyro melt") << "[Pyro][Melt]:(240.0%)" << 1755.0 * 2.4 << red << "pyro";
        QTest::newRow("7 anemo") << "[Anemo]" + d << 1755.0 << black << "anemo";
        QTest::newRow("8 electro") << "[Electro]" + d << 1755.0 << black << "electro";
        QTest::newRow("9 geo") << "[Geo]" + d << 1755.0 << black << "geo";
        QTest::newRow("10 hydro") << "[Hydro]" + d << 1755.0 << black << "hydro";
        QTest::newRow("11 hydro vaporize") << "[Hydro][Vaporize]:(220.0%)" << 1755.0 * 2.2 << red << "hydro";
        QTest::newRow("12 dendro") << "[Dendro]" + d << 1755.0 << black << "dendro";
    }

    void normalTileByHand()
    {
        QFETCH(QString, label);
        QFETCH(double, nc);
        QFETCH(QString, labelColour);
        QFETCH(QString, element);
        MyHomePageState s = customFixture();
        s.manualnormalatk = 150;
        const CharacterPanels p = diyDamageRows(s, bracketed());
        QCOMPARE(p.normal.size(), std::size_t(3));
        const std::vector<PanelEntry> rows = rowsOf(p.normal.front());
        QCOMPARE(rows.size(), std::size_t(12));
        // Takes the tag up to its first space and makes it zero-based: "10 hydro" gives 10, so
        // index 9.
        const int i = QString::fromLatin1(QTest::currentDataTag()).section(u' ', 0, 0).toInt() - 1;
        const PanelEntry &row = rows.at(i);
        QCOMPARE(row.row.label, label);
        QCOMPARE(row.row.labelColour, labelColour);
        QCOMPARE_REL(row.row.values.nc, nc);
        QCOMPARE_REL(row.row.values.exp, nc * 1.5);
        // An element without a colour of its own is expected in Brown, which also avoids reading
        // an empty optional.
        QCOMPARE_REL(row.row.values.c, nc * 2);
        // The element's swatch, at 500, 700 and 900.
        const Swatch swatch = elementColor(element).value_or(Swatch::Brown);
        QCOMPARE(row.row.ncColour, swatchColor(swatch, 500));
        QCOMPARE(row.row.expColour, swatchColor(swatch, 700));
        QCOMPARE(row.row.cColour, swatchColor(swatch, 900));
    }

    // Each kind takes its own multiplier and bonus, in its own panel; the
    // title is the Physical row, and the tiles' keys stay put.
    void fiveTilesInTheirPanels()
    {
        MyHomePageState s = customFixture();
        s.bonusSkillDMGpercent = 30; // bonus factor 1.5
        const CharacterPanels p = diyDamageRows(s, bracketed());
        QCOMPARE(p.normal.size(), std::size_t(3));
        QCOMPARE(p.skill.size(), std::size_t(1));
        QCOMPARE(p.burst.size(), std::size_t(1));
        QStringList titles;
        for (const auto *panel : {&p.normal, &p.skill, &p.burst})
            for (const PanelEntry &tile : *panel) {
                QCOMPARE(tile.kind, PanelEntry::Kind::Tile);
                // The twelfth row is the title itself, so it doesn't count among the children.
                QCOMPARE(tile.children.size(), std::size_t(11));
                // Joining key and label lets one list comparison check the order of the tiles,
                // their keys and their multipliers together.
                titles << tile.key + u' ' + tile.row.label;
            }
        QCOMPARE(titles, (QStringList{"diy/normal/0 [Physical][Normal Attack Damage]:(100.0%)",
                                      "diy/charged/0 [Physical][Charged Attack Damage]:(200.0%)",
                                      "diy/plunge/0 [Physical][Plunge Damage]:(200.0%)",
                                      "diy/skill/0 [Physical][Elemental Skill Damage]:(300.0%)",
                                      "diy/burst/0 [Physical][Elemental Burst Damage]:(500.0%)"}));
        // Skill at 300 %: 6000 x 1.5 x 0.5 x 0.8.
        QCOMPARE_REL(p.skill.front().row.values.nc, 3600.0);
        // Charged at 200 %: 4000 x 1.2 x 0.5 x 0.8.
        QCOMPARE_REL(p.normal.at(1).row.values.nc, 1920.0);
    }

    // A multiplier of 0 (an emptied field) makes its twelve rows 0; the
    // other tiles keep theirs.
    void zeroMultiplierZeroRows()
    {
        MyHomePageState s = customFixture();
        // The zero comes from an empty text sent through the control, not from setting the member,
        // so the parsing of an emptied field is covered as well.
        const DispatchResult r =
            applyControl(s, diyControl(QStringLiteral("decimalfield:manualchargedatk")), QString());
        QVERIFY(r.ok() && r.rebuild);
        QCOMPARE(s.manualchargedatk, 0.0);
        const CharacterPanels p = diyDamageRows(s, bracketed());
        for (const PanelEntry &row : rowsOf(p.normal.at(1))) {
            // QCOMPARE's tolerance for doubles is relative, so against 0.0 it shrinks to nothing
            // and the value has to be exactly zero.
            QCOMPARE(row.row.values.nc, 0.0);
            QCOMPARE(row.row.values.exp, 0.0);
            QCOMPARE(row.row.values.c, 0.0);
        }
        QVERIFY(p.normal.at(1).row.label.endsWith(QStringLiteral(":(0.0%)")));
        // Guards against the zero spreading to a neighbouring tile, which reads a different
        // multiplier.
        QVERIFY(p.normal.at(0).row.values.nc > 0);
    }

    // Only while "diy" is current: no rows, no tile for anyone else.
    void onlyForTheCustomCharacter()
    {
        MyHomePageState s = customFixture();
        QCOMPARE(damagePanels(s, Translations::identity()).normal.items.front().key, QStringLiteral("diy/normal/0"));
        // Nothing but the current character changes, so the rows can only vanish because of it.
        s.currentcharacter = QStringLiteral("ganyu");
        const CharacterPanels none = diyDamageRows(s, bracketed());
        QVERIFY(none.normal.empty() && none.skill.empty() && none.burst.empty());
        for (const DamagePanelItem &item : damagePanels(s, Translations::identity()).normal.items)
            QVERIFY2(!item.key.startsWith(QStringLiteral("diy/")), qPrintable(item.key));
    }

    // The multiplier fields: digits, an optional point and two decimals at
    // most; an emptied field stores 0.0 and stays empty.
    void decimalFieldRules_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("stored");
        QTest::newRow("two decimals") << "123.4" << "123.45" << "123.45" << 123.45;
        QTest::newRow("a third decimal is dropped") << "12.34" << "12.345" << "12.34" << 12.34;
        // Text and number part ways here: the point must stay visible so that decimals can follow,
        // while the stored value is already 12.
        QTest::newRow("a trailing point") << "12" << "12." << "12." << 12.0;
        QTest::newRow("emptied") << "1" << "" << "" << 0.0;
        QTest::newRow("a letter is refused") << "15" << "15a" << "15" << 15.0;
        QTest::newRow("a second point is refused") << "1.5" << "1.5." << "1.5" << 1.5;
    }

    void decimalFieldRules()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, stored);
        MyHomePageState s;
        // The field keeps its text and its number in two members; both start from the same value,
        // so a refused edit has a consistent state to stay at.
        s.manualelementalskillcontroller = before;
        s.manualelementalskill = before.toDouble();
        const DispatchResult r =
            applyControl(s, diyControl(QStringLiteral("decimalfield:manualelementalskill")), typed);
        QVERIFY(r.ok());
        // The placeholder keeps a missing text apart from an empty one, which the "emptied" row
        // expects.
        QCOMPARE(r.fieldText.value_or(QStringLiteral("<none>")), shown);
        QCOMPARE(s.manualelementalskillcontroller, shown);
        QCOMPARE(s.manualelementalskill, stored);
    }

    // The tile: five lines of a label chip, always selected, whose tap only
    // rebuilds, and the multiplier's field.
    void tileChipsOnlyLabel()
    {
        MyHomePageState s = customFixture();
        const Translate tr = [](const QString &k) { return u'[' + k + u']'; };
        ControlTable table;
        const std::vector<ControlLine> lines = controlLines(diyTileControls(), s, tr, table);
        QStringList labels;
        for (const ControlLine &line : lines) {
            QCOMPARE(line.controls.size(), std::size_t(2)); // the chip beside its field
            for (const KeyedRow &row : line.controls)
                labels << row.values.value(int(controlRoles().indexOf(QStringLiteral("label")))).toString();
        }
        // Each label appears twice in a row because the chip and the field beside it carry the
        // same one.
        QCOMPARE(labels, (QStringList{"[Normal Attack DMG]%", "[Normal Attack DMG]%", "[Charged Attack DMG]%",
                                      "[Charged Attack DMG]%", "[Plunge Damage]%", "[Plunge Damage]%",
                                      "[Elemental Skill DMG]%", "[Elemental Skill DMG]%", "[Elemental Burst DMG]%",
                                      "[Elemental Burst DMG]%"}));
        const ControlDescriptor &chip = diyTileControls().front();
        QVERIFY(isSelected(chip, s));
        // A full copy taken before the tap, to compare the multiplier with afterwards.
        const MyHomePageState before = s;
        // Passing false asks to deselect the chip. It still has to report a rebuild, stay selected
        // and leave the multiplier alone.
        const DispatchResult r = applyControl(s, chip, false);
        QVERIFY(r.ok() && r.rebuild);
        QVERIFY(isSelected(chip, s));
        QCOMPARE(s.manualnormalatk, before.manualnormalatk);
    }
};

LUMIVANE_TEST(CustomCharacterTest)
#include "customcharacter_test.moc"
