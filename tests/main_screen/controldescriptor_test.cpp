/*
 * Checks how a control descriptor and a state turn into what a view shows: the selected mark, the
 * label, and the resolved items, index, text, slider position and tooltip. Each test fills a
 * MyHomePageState by hand, builds a descriptor with a factory such as flagChip or intSlider, and
 * passes both to isSelected, composeLabel or resolveControl. The translation is handed in as a
 * function, so a test can see which text went through it.
 */
#include "core/format/format.h"
#include "core/state/state.h"
#include "main_screen/handlers/controldescriptor.h"
#include "testregistry.h"

#include <QTest>

namespace {

// Takes the place of the translation lookup: the brackets show which pieces were looked up as keys
// and which were taken as they are.
QString bracketed(const QString &key)
{
    return u'[' + key + u']';
}

} // namespace

class ControlDescriptorTest : public QObject {
    Q_OBJECT

private slots:
    void selection_data()
    {
        // The number is an index into the rules array in selection(), so a row and its array entry
        // have to move together.
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("selected");
        // state: kagurastack 3, baneofallevilOn true, pyro2On false
        QTest::newRow("never") << 0 << false;
        QTest::newRow("always") << 1 << true;
        QTest::newRow("own flag") << 2 << false;
        QTest::newRow("foreign flag") << 3 << true;
        QTest::newRow("field equals k") << 4 << true;
        QTest::newRow("field differs from k") << 5 << false;
        QTest::newRow("condition") << 6 << true;
        QTest::newRow("missing field reads unselected") << 7 << false;
    }
    void selection()
    {
        QFETCH(int, rule);
        QFETCH(bool, selected);
        MyHomePageState state;
        state.kagurastack = 3;
        state.baneofallevilOn = true;
        state.pyro2On = false;
        // The order here is what the rule column counts on. ownFlag carries no name and uses the
        // chip's own field, pyro2On, which is false. Index 5 compares a stored 3 with 2, and index
        // 7 names a field the state does not have, which must read as unselected.
        const SelectionRule rules[] = {
            SelectionRule::never(),
            SelectionRule::always(),
            SelectionRule::ownFlag(),
            SelectionRule::flag(QStringLiteral("baneofallevilOn")),
            SelectionRule::equals(QStringLiteral("kagurastack"), 3),
            SelectionRule::equals(QStringLiteral("kagurastack"), 2),
            SelectionRule::when([](const MyHomePageState &s) { return s.kagurastack == 3 && s.baneofallevilOn; }),
            SelectionRule::flag(QStringLiteral("nosuchflagOn")),
        };
        ControlDescriptor chip = flagChip(QStringLiteral("pyro2On"), {});
        chip.selection = rules[rule];
        QCOMPARE(isSelected(chip, state), selected);
    }

    void labelJoinsPiecesAsIs()
    {
        MyHomePageState state;
        state.conquerorofevildmgpercent = 15;
        const Label label{labelKey(QStringLiteral("Conqueror of Evil: DMG + ")),
                          labelFigure([](const MyHomePageState &s) { return formatInt(s.conquerorofevildmgpercent); }),
                          labelLiteral(QStringLiteral("%"))};
        // The figure and the percent sign stay outside the brackets, and nothing is put between
        // the pieces.
        QCOMPARE(composeLabel(label, state, bracketed), QStringLiteral("[Conqueror of Evil: DMG + ]15%"));
    }

    void resolvesWhatTheViewShows()
    {
        MyHomePageState state;
        state.yunjinpartynum = 3;
        state.kazuhaemcontroller = QString();
        state.kazuhaem = 0;
        state.level = 10;

        const ResolvedControl party = resolveControl(
            intDropDown(QStringLiteral("yunjinpartynum"), numberItems(1, 4), {labelKey(QStringLiteral("Party Elemental Types"))}),
            state, bracketed);
        QCOMPARE(party.items.size(), 4);
        QCOMPARE(party.items[2].text, QStringLiteral("3"));
        // The index counts from 0 while the items start at 1, so the value 3 sits at index 2.
        QCOMPARE(party.currentIndex, 2);
        QCOMPARE(party.label, QStringLiteral("[Party Elemental Types]"));

        state.yunjinpartynum = 9; // from a build record: no item shown
        QCOMPARE(resolveControl(intDropDown(QStringLiteral("yunjinpartynum"), numberItems(1, 4), {}), state, bracketed)
                     .currentIndex,
                 -1);

        const ResolvedControl kazuha = resolveControl(
            numberField(QStringLiteral("kazuhaem"), QStringLiteral("kazuhaemcontroller"), 4, {}), state, bracketed);
        QCOMPARE(kazuha.text, QString()); // emptied field stays empty while 0 is stored
        QCOMPARE(kazuha.maxLength, 4);

        const ResolvedControl level = resolveControl(intSlider(QStringLiteral("level"), {1, 90, 9}, {}), state, bracketed);
        // The position is a notch, not the level: level 10 is notch 1, while valueText keeps the
        // real figure.
        QCOMPARE(level.sliderPosition, 1.0);
        QCOMPARE(level.valueText, QStringLiteral("10"));

        const ResolvedControl chip = resolveControl(flagChip(QStringLiteral("pyro2On"), {labelKey(QStringLiteral("2 Pyro"))}),
                                                    state, bracketed);
        QVERIFY(chip.hasTooltip);
        QCOMPARE(chip.tooltip, chip.label);
    }

    void rangeCanFollowTheState()
    {
        MyHomePageState state;
        ControlDescriptor sakura = intSlider(QStringLiteral("sesshousakuralv"), {1, 3, 2}, {});
        // The function takes the place of the fixed range given above: 3 is one step above 2, but
        // two steps above 1.
        sakura.rangeFromState = [](const MyHomePageState &s) {
            return s.yaec2On ? SliderRange{2, 4, 2} : SliderRange{1, 3, 2};
        };
        state.yaec2On = true;
        state.sesshousakuralv = 3;
        QCOMPARE(resolveControl(sakura, state, bracketed).sliderPosition, 1.0);
        state.yaec2On = false;
        QCOMPARE(resolveControl(sakura, state, bracketed).sliderPosition, 2.0);
    }
};

LUMIVANE_TEST(ControlDescriptorTest)
#include "controldescriptor_test.moc"
