/*
 * Checks the sub-stat editor: reading rows, building the view, and the step, slide, tap and tick
 * actions. Start values are written by name through the field registry, the action runs on the
 * state, and the result is read back through the editor's own functions, so a mismatch between the
 * two field tables shows up. Snapshots taken before an action are compared over all registered
 * fields to prove that nothing else moved. Pieces are numbered from 1 to 5 and rows from 0 to 9.
 */
#include "core/i18n/localization.h"
#include "core/state/fieldregistry.h"
#include "core/state/state.h"
#include "equipment/substats/substateditorview.h"
#include "equipment/substats/substats.h"
#include "testregistry.h"

#include <QtTest>
#include <cmath>

namespace {

// Joins "stat", the piece number and the row's field suffix; for piece 3 the name starts with
// "stat3". The row is not range-checked, so callers must stay within the table.
QString fieldName(int piece, int row)
{
    return QStringLiteral("stat%1").arg(piece) + subStatRows()[size_t(row)].field;
}

// Writes a row's value through the field registry, so the editor's own field
// table is checked against the record's names.
void setValue(MyHomePageState &s, int piece, int row, double value)
{
    // The row's kind decides whether a double or an int is stored. For a whole-number row the cast
    // drops any fraction, so 7.9 would be stored as 7.
    const QString name = fieldName(piece, row);
    const FieldResult r = subStatRows()[size_t(row)].kind == SubStatKind::Decimal
                              ? setField(s, name, FieldValue(value))
                              : setField(s, name, FieldValue(int(value)));
    // In a helper a failed QCOMPARE returns only from the helper; the calling slot runs on, though
    // the test is already marked as failed.
    QCOMPARE(r, FieldResult::Ok);
}

void setOn(MyHomePageState &s, int piece, int row, bool on)
{
    // The tick flag has the same name as the value field with "On" added.
    QCOMPARE(setField(s, fieldName(piece, row) + QStringLiteral("On"), FieldValue(on)), FieldResult::Ok);
}

int counter(const MyHomePageState &s, int piece)
{
    // An unreadable counter becomes -1, a number that no test expects, so it cannot pass for a
    // count of zero.
    return getField<int>(s, QStringLiteral("stat%1count").arg(piece)).value_or(-1);
}

bool sameValue(const FieldValue &a, const FieldValue &b)
{
    const double *x = std::get_if<double>(&a);
    const double *y = std::get_if<double>(&b);
    // NaN is not equal to itself, so without this a field that holds NaN in both states would be
    // reported as changed.
    if (x && y && std::isnan(*x) && std::isnan(*y))
        return true;
    // Other values use the variant's own comparison, which also tells an int from a double of the
    // same size.
    return a == b;
}

// Names of the fields whose values differ.
QStringList changedFields(const MyHomePageState &before, const MyHomePageState &after)
{
    QStringList names;
    // Walking the whole registry, not just the sub-stat fields, lets a test notice a side effect
    // anywhere among the registered fields.
    for (const FieldRef &f : allFields())
        if (!sameValue(f.get(before), f.get(after)))
            names << f.name.toString();
    return names;
}

} // namespace

class SubStatsTest : public QObject {
    Q_OBJECT

private slots:
    void rowsReadTheirOwnFields()
    {
        MyHomePageState s;
        for (int piece = 1; piece <= kSubStatPieces; ++piece)
            for (int row = 0; row < kSubStatRows; ++row) {
                // Each cell gets a number of its own, such as 304 for piece 3, row 4, so two rows
                // that share a field by mistake cannot both read back correctly. The flags
                // alternate: 3 + 4 is odd, so that one is off.
                setValue(s, piece, row, piece * 100 + row);
                setOn(s, piece, row, (piece + row) % 2 == 0);
            }
        // Reading starts only after everything is written; checking each cell straight after its
        // write would miss a later write that lands on it.
        for (int piece = 1; piece <= kSubStatPieces; ++piece)
            for (int row = 0; row < kSubStatRows; ++row) {
                QCOMPARE(subStatValue(s, piece, row), std::optional<double>(piece * 100 + row));
                QCOMPARE(subStatOn(s, piece, row), std::optional<bool>((piece + row) % 2 == 0));
            }
        // Piece 0, piece 6 and row 10 lie just outside the ranges and must give an empty optional,
        // not a neighbour's field.
        QVERIFY(!subStatValue(s, 0, 0));
        QVERIFY(!subStatValue(s, 6, 0));
        QVERIFY(!subStatOn(s, 1, 10));
    }

    void defaultView()
    {
        const MyHomePageState s;
        const SubStatEditorView view = subStatEditorView(s, 4, Translations::identity());
        QCOMPARE(view.title, QStringLiteral("Set artifact stats:"));
        QStringList labels;
        QList<double> maxima;
        for (const SubStatEditorRowView &r : view.rows) {
            labels << r.label;
            maxima << r.sliderMaximum;
            QVERIFY(!r.checked);
            QCOMPARE(r.sliderPosition, 0.0);
        }
        // The labels follow row order. Percent rows show one decimal even at zero, while the
        // whole-number rows show none.
        QCOMPARE(labels, (QStringList{"ATK%:0.0", "HP%:0.0", "DEF%:0.0", "Critical Rate%:0.0",
                                      "Critical Damage%:0.0", "Elemental Mastery:0", "Energy Recharge%:0.0", "HP:0",
                                      "ATK:0", "DEF:0"}));
        // Each maximum belongs to the label at the same index, so the 23.4 in fourth place limits
        // Critical Rate.
        QCOMPARE(maxima, (QList<double>{34.8, 34.8, 43.8, 23.4, 46.8, 138, 39, 1794, 114, 138}));
        // A piece out of range gives a view without rows.
        QVERIFY(subStatEditorView(s, 6, Translations::identity()).rows.empty());
    }

    void viewTranslatesAndClampsTheThumb()
    {
        MyHomePageState s;
        setValue(s, 2, 0, 40.0); // from a record, above the row's maximum
        setValue(s, 2, 9, -3);
        setOn(s, 2, 9, true);
        // Only "ATK" has a translation. The percent sign and number are added around the
        // translated word, and "DEF" falls back to its English key.
        const Translations zh({{QStringLiteral("ATK"), QStringLiteral("攻击力")}}, {});
        const SubStatEditorView view = subStatEditorView(s, 2, zh);
        QCOMPARE(view.rows[0].label, QStringLiteral("攻击力%:40.0"));
        QCOMPARE(view.rows[0].valueText, QStringLiteral("40.0"));
        // Only the thumb is held to the track: 40.0 sits at the maximum of 34.8 and -3 at 0, while
        // the labels show the stored numbers.
        QCOMPARE(view.rows[0].sliderPosition, 34.8);
        QCOMPARE(view.rows[9].label, QStringLiteral("DEF:-3"));
        QCOMPARE(view.rows[9].sliderPosition, 0.0);
        QVERIFY(view.rows[9].checked);
        QCOMPARE(subStatValue(s, 2, 0), std::optional<double>(40.0)); // shown clamped, never written back
    }

    void roundToTenths_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // 0.1 + 0.2 gives 0.30000000000000004 in binary, so the result must be the double nearest
        // to 0.3, not merely close to it.
        QTest::newRow("0.1+0.2") << 0.1 + 0.2 << 0.3;
        // 12.25 and 0.25 are exact in binary and so are real ties, which go away from zero, also
        // for the negative value below.
        QTest::newRow("12.25 tie up") << 12.25 << 12.3;
        QTest::newRow("0.25 tie up") << 0.25 << 0.3;
        QTest::newRow("-0.25 tie away from zero") << -0.25 << -0.3;
        // The double nearest to 12.35 is slightly smaller than 12.35. Multiplying by 10 first
        // would round it to exactly 123.5 and then give 12.4, so this row rules out that shortcut.
        QTest::newRow("12.35 lies below the tie") << 12.35 << 12.3;
        QTest::newRow("7.26") << 7.26 << 7.3;
        QTest::newRow("34.7+0.1") << 34.7 + 0.1 << 34.8;
    }
    void roundToTenths()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        // The leading :: picks the function under test, as this slot has the same name. Plain ==
        // is used because QCOMPARE accepts doubles that are only nearly equal, and 17 digits are
        // enough to tell two doubles apart in the message.
        QVERIFY2(::roundToTenths(value) == expected, qPrintable(QString::number(::roundToTenths(value), 'g', 17)));
    }

    // One row of one piece, from a start value, one action (repeated) -> the
    // stored value and the text handed to setLabel.
    void actions_data()
    {
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("times");
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("label");
        // The order must match the rows of subStatRows, since the names are used as row indexes;
        // the labels in defaultView show the same order.
        enum { AtkP = 0, HpP, DefP, CR, CD, EM, ER, Hp, Atk, Def };
        const QString plus = QStringLiteral("plus"), minus = QStringLiteral("minus"),
                      slide = QStringLiteral("slide"), tap = QStringLiteral("tap");
        QTest::newRow("ATK% 34.7 plus") << 3 << int(AtkP) << 34.7 << plus << 1 << 0.0 << 34.8 << "34.8";
        QTest::newRow("ATK% 34.7 plus twice stops at 34.8") << 3 << int(AtkP) << 34.7 << plus << 2 << 0.0 << 34.8 << "34.8";
        QTest::newRow("CR plus at 23.4") << 5 << int(CR) << 23.4 << plus << 1 << 0.0 << 23.4 << "23.4";
        QTest::newRow("ER 38.9 plus reaches 39") << 4 << int(ER) << 38.9 << plus << 2 << 0.0 << 39.0 << "39.0";
        QTest::newRow("CD 0.1 minus") << 1 << int(CD) << 0.1 << minus << 1 << 0.0 << 0.0 << "0.0";
        QTest::newRow("CD 0.1 minus twice stops at 0") << 1 << int(CD) << 0.1 << minus << 2 << 0.0 << 0.0 << "0.0";
        QTest::newRow("three plus from 0.0") << 2 << int(ER) << 0.0 << plus << 3 << 0.0 << 0.3 << "0.3";
        QTest::newRow("ten plus from 0.0") << 2 << int(HpP) << 0.0 << plus << 10 << 0.0 << 1.0 << "1.0";
        // A step adds 0.1 and then rounds to tenths: 5.83 becomes 5.93, stored as 5.9.
        QTest::newRow("DEF% 5.83 from a record plus") << 3 << int(DefP) << 5.83 << plus << 1 << 0.0 << 5.9 << "5.9";
        // A value already past the maximum is not pulled back by plus; 40.0 stays. Minus still
        // works on it and gives 39.9.
        QTest::newRow("ATK% 40 from a record plus keeps it") << 1 << int(AtkP) << 40.0 << plus << 1 << 0.0 << 40.0 << "40.0";
        QTest::newRow("ATK% 40 from a record minus") << 1 << int(AtkP) << 40.0 << minus << 1 << 0.0 << 39.9 << "39.9";
        // The lower end mirrors this: -1.0 stays on minus and moves to -0.9 on plus.
        QTest::newRow("CD -1 from a record minus keeps it") << 5 << int(CD) << -1.0 << minus << 1 << 0.0 << -1.0 << "-1.0";
        QTest::newRow("CD -1 from a record plus") << 5 << int(CD) << -1.0 << plus << 1 << 0.0 << -0.9 << "-0.9";
        // On whole-number rows a step returns the literal text "new" rather than the value, even
        // when the value stays at its limit.
        QTest::newRow("flat HP 1794 plus") << 4 << int(Hp) << 1794.0 << plus << 1 << 0.0 << 1794.0 << "new";
        QTest::newRow("EM 0 minus") << 1 << int(EM) << 0.0 << minus << 1 << 0.0 << 0.0 << "new";
        QTest::newRow("EM 5 plus") << 2 << int(EM) << 5.0 << plus << 1 << 0.0 << 6.0 << "new";
        QTest::newRow("flat DEF 10 minus") << 3 << int(Def) << 10.0 << minus << 1 << 0.0 << 9.0 << "new";
        QTest::newRow("flat ATK 200 from a record plus") << 5 << int(Atk) << 200.0 << plus << 1 << 0.0 << 200.0 << "new";
        QTest::newRow("flat ATK 200 from a record minus") << 5 << int(Atk) << 200.0 << minus << 1 << 0.0 << 199.0 << "new";
        // A slide on a percent row rounds to tenths, so 12.34 becomes 12.3 and 12.36 becomes 12.4.
        QTest::newRow("CR slider 12.34") << 3 << int(CR) << 0.0 << slide << 1 << 12.34 << 12.3 << "12.3";
        QTest::newRow("CR slider 12.36") << 3 << int(CR) << 0.0 << slide << 1 << 12.36 << 12.4 << "12.4";
        QTest::newRow("CR slider 12.25") << 3 << int(CR) << 0.0 << slide << 1 << 12.25 << 12.3 << "12.3";
        QTest::newRow("CR slider 12.37") << 1 << int(CR) << 0.0 << slide << 1 << 12.37 << 12.4 << "12.4";
        QTest::newRow("ATK% slider at its end") << 2 << int(AtkP) << 0.0 << slide << 1 << 34.8 << 34.8 << "34.8";
        // On whole-number rows a slide cuts the fraction instead of rounding: 137.9 gives 137.
        // Unlike a step, it returns the number as its text.
        QTest::newRow("EM slider 137.9 truncates") << 3 << int(EM) << 0.0 << slide << 1 << 137.9 << 137.0 << "137";
        QTest::newRow("EM slider at its end") << 4 << int(EM) << 0.0 << slide << 1 << 138.0 << 138.0 << "138";
        QTest::newRow("flat HP slider 56.9") << 5 << int(Hp) << 0.0 << slide << 1 << 56.9 << 56.0 << "56";
        // A position below the track is stored as 0, not as -2.
        QTest::newRow("slider off the track") << 1 << int(DefP) << 3.0 << slide << 1 << -2.0 << 0.0 << "0.0";
        // A tap stores nothing and only returns the text of the present value.
        QTest::newRow("tap decimal") << 2 << int(CD) << 7.5 << tap << 1 << 0.0 << 7.5 << "7.5";
        QTest::newRow("tap whole") << 4 << int(Atk) << 12.0 << tap << 1 << 0.0 << 12.0 << "12";
    }
    void actions()
    {
        QFETCH(int, piece);
        QFETCH(int, row);
        QFETCH(double, start);
        QFETCH(QString, action);
        QFETCH(int, times);
        QFETCH(double, position);
        QFETCH(double, expected);
        QFETCH(QString, label);

        MyHomePageState s;
        setValue(s, piece, row, start);
        // Taken after the start value is written, so that the setup does not count as a change.
        const MyHomePageState before = s;
        std::optional<QString> text;
        // Only the text of the last repeat is kept, which is the one the table expects.
        for (int i = 0; i < times; ++i) {
            if (action == u"plus")
                text = stepSubStat(s, piece, row, +1);
            else if (action == u"minus")
                text = stepSubStat(s, piece, row, -1);
            else if (action == u"slide")
                text = slideSubStat(s, piece, row, position);
            else
                text = tapSubStat(s, piece, row);
        }
        // If the value cannot be read, NAN stands in; it equals nothing, so the next check fails.
        const double value = subStatValue(s, piece, row).value_or(NAN);
        QVERIFY2(value == expected, qPrintable(QString::number(value, 'g', 17)));
        QCOMPARE(text, std::optional<QString>(label));
        // Nothing else moves: not the flag, not the counter, not another piece.
        const QStringList changed = changedFields(before, s);
        // Where a limit held the value, as with 23.4 plus, no field may differ; otherwise exactly
        // the row's own field does.
        QCOMPARE(changed, value == start ? QStringList() : QStringList{fieldName(piece, row)});
    }

    void nonFiniteSliderChangesNothing()
    {
        MyHomePageState s;
        setValue(s, 1, 0, 5.0);
        // An empty result means the action was refused. NaN and infinity have no place on the
        // track, so they must not be clamped to an end and stored.
        QVERIFY(!slideSubStat(s, 1, 0, NAN));
        QVERIFY(!slideSubStat(s, 1, 5, INFINITY));
        QCOMPARE(subStatValue(s, 1, 0), std::optional<double>(5.0));
        // Row 10 and piece 0 do not exist, so the step and the tick are refused as well.
        QVERIFY(!stepSubStat(s, 1, 10, +1));
        QVERIFY(!tickSubStat(s, 0, 0, true));
    }

    // The four-on rule counts the piece's flags, whatever the counter says.
    void fourOn_data()
    {
        // Each row sets which flags are on and what the counter says, then ticks or unticks one
        // row and gives the verdict and the counter expected.
        QTest::addColumn<int>("piece");
        QTest::addColumn<QList<int>>("onRows");
        QTest::addColumn<int>("startCounter");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("expectedCounter");
        using L = QList<int>;
        QTest::newRow("first tick") << 1 << L{} << 0 << 0 << true << true << 1;
        QTest::newRow("fourth tick") << 3 << L{0, 1, 2} << 3 << 5 << true << true << 4;
        QTest::newRow("fifth tick refused") << 3 << L{0, 1, 2, 5} << 4 << 9 << true << false << 4;
        QTest::newRow("untick at four") << 3 << L{0, 1, 2, 5} << 4 << 1 << false << true << 3;
        // Four flags are on although the counter says 0, so the tick is refused and the wrong
        // counter is left as it is.
        QTest::newRow("record set four, counter 0: tick refused") << 2 << L{0, 3, 5, 9} << 0 << 1 << true << false << 0;
        // The counter is taken anew from the flags: four on less one gives 3, not 0 - 1.
        QTest::newRow("record set four, counter 0: untick") << 2 << L{0, 3, 5, 9} << 0 << 3 << false << true << 3;
        // Two flags are on, so a third tick is taken in spite of the counter's 4, which then
        // becomes 3.
        QTest::newRow("record set two, counter 4: tick taken") << 5 << L{1, 2} << 4 << 0 << true << true << 3;
        QTest::newRow("counter 4 with nothing on: tick taken") << 4 << L{} << 4 << 6 << true << true << 1;
        // Ticking a row that is on already is accepted and does not raise the counter.
        QTest::newRow("tick a row already on") << 1 << L{0} << 1 << 0 << true << true << 1;
        QTest::newRow("untick a row already off") << 1 << L{0} << 1 << 4 << false << true << 1;
        // The limit holds back ticks only; with five flags on, one can still be taken off.
        QTest::newRow("untick at more than four") << 4 << L{0, 1, 2, 3, 4} << 5 << 4 << false << true << 4;
    }
    void fourOn()
    {
        QFETCH(int, piece);
        QFETCH(QList<int>, onRows);
        QFETCH(int, startCounter);
        QFETCH(int, row);
        QFETCH(bool, checked);
        QFETCH(bool, accepted);
        QFETCH(int, expectedCounter);

        MyHomePageState s;
        for (int r : onRows)
            setOn(s, piece, r, true);
        // The counter is written directly, so it can disagree with the flags set above.
        QVERIFY(setField(s, QStringLiteral("stat%1count").arg(piece), FieldValue(startCounter)) == FieldResult::Ok);
        setValue(s, piece, row, 7);
        // A full neighbour must not limit this piece.
        const int other = piece % kSubStatPieces + 1;
        // The neighbour is the next piece, with 5 wrapping round to 1. It gets four flags and a
        // counter of 4, so a count over all pieces would refuse ticks here.
        for (int r = 0; r < 4; ++r)
            setOn(s, other, r, true);
        setField(s, QStringLiteral("stat%1count").arg(other), FieldValue(4));
        const MyHomePageState before = s;

        // The question is asked before the tick, because an accepted tick changes the flags that
        // the answer depends on.
        QCOMPARE(subStatTickRefused(s, piece, row, checked), !accepted);
        const std::optional<QString> text = tickSubStat(s, piece, row, checked);
        if (!accepted) {
            QVERIFY(!text);
            // A refusal must leave every registered field alone, so the early return needs no
            // separate check of the counter.
            QCOMPARE(changedFields(before, s), QStringList());
            return;
        }
        QCOMPARE(text, std::optional<QString>(subStatValueText(s, piece, row)));
        // The value 7 set above shows the format: "7.0" for a decimal row and "7" for a
        // whole-number one.
        QCOMPARE(*text, subStatRows()[size_t(row)].kind == SubStatKind::Decimal ? QStringLiteral("7.0")
                                                                                 : QStringLiteral("7"));
        QCOMPARE(subStatOn(s, piece, row), std::optional<bool>(checked));
        QCOMPARE(counter(s, piece), expectedCounter);
        // The stored counter and a fresh count of the flags must agree after an accepted action,
        // whatever the counter held before.
        QCOMPARE(subStatsOnCount(s, piece), expectedCounter);
        QCOMPARE(counter(s, other), 4);
    }

    void untickThenTickAgain()
    {
        MyHomePageState s;
        for (int r = 0; r < 4; ++r)
            QVERIFY(tickSubStat(s, 4, r, true));
        // Four rows are on, so row 7 is refused; once row 2 is off, the same tick is accepted and
        // the count is 4 again.
        QVERIFY(!tickSubStat(s, 4, 7, true));
        QVERIFY(tickSubStat(s, 4, 2, false));
        QVERIFY(tickSubStat(s, 4, 7, true));
        QCOMPARE(subStatOn(s, 4, 7), std::optional<bool>(true));
        QCOMPARE(subStatOn(s, 4, 2), std::optional<bool>(false));
        QCOMPARE(counter(s, 4), 4);
    }
};

LUMIVANE_TEST(SubStatsTest)
#include "substats_test.moc"
