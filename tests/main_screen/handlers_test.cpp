/*
 * Sends control descriptors through applyControl and checks what each one does to the state. A row
 * stores start values by field name, applies one control with one value, then compares the named
 * fields and the rebuild flag. The first table covers the control families, the second the fields
 * that change along with another, and the third the inputs that must be refused with an error and
 * no rebuild. The last test covers a control that only returns a console line.
 */
#include "core/state/state.h"
#include "main_screen/handlers/fieldaccess.h"
#include "main_screen/handlers/handlers.h"
#include "storefields.h"

#include "testregistry.h"

#include <QTest>
#include <cmath>

// Lets a descriptor be a column of the tables below.
Q_DECLARE_METATYPE(ControlDescriptor)

namespace {

// Compares only the fields named in the map, so a side effect on another field goes unnoticed
// unless the row lists it. The type of each expected value picks the reader: a decimal field must
// be given as 12.0, since 12 would be read as an int field.
void expectFields(const MyHomePageState &state, const QVariantMap &fields)
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const QString &name = it.key();
        switch (it.value().typeId()) {
        case QMetaType::Bool:
            // The expected value is wrapped in an optional, so a field that cannot be read as a
            // bool fails the comparison instead of being dereferenced.
            QCOMPARE(readBoolField(state, name), std::optional<bool>(it.value().toBool()));
            break;
        case QMetaType::Int:
            QCOMPARE(readIntField(state, name), std::optional<int>(it.value().toInt()));
            break;
        case QMetaType::Double: {
            // An empty result must fail here, before the value is dereferenced below.
            const std::optional<double> v = readDoubleField(state, name);
            QVERIFY2(v, qPrintable(name));
            const double want = it.value().toDouble();
            // The tolerance is relative with a floor of 1e-9, so an expected 0 still has some
            // room: for 50 it is 5e-8, for 0 it is 1e-9.
            QVERIFY2(std::abs(*v - want) <= 1e-9 * std::max(1.0, std::abs(want)),
                     qPrintable(QStringLiteral("%1: %2 != %3").arg(name).arg(*v).arg(want)));
            break;
        }
        // String literals in the rows arrive as QString and end up here, as does any other type,
        // compared as text.
        default:
            QCOMPARE(readTextField(state, name), std::optional<QString>(it.value().toString()));
            break;
        }
    }
}

// Builds a map from a braced list of pairs. A name given twice keeps its last value, and the map
// is ordered by name, so the order written in a row is not kept.
QVariantMap fields(std::initializer_list<std::pair<QString, QVariant>> list)
{
    QVariantMap m;
    for (const auto &[k, v] : list)
        m.insert(k, v);
    return m;
}

Label text(const QString &key)
{
    return {labelKey(key)};
}

// An invalid variant, for taps that carry no value. The control must then work out the new value
// from its descriptor and the state.
const QVariant none;

} // namespace

// The two large tables share columns() and run(). Both are ordinary private functions and not
// slots, so the test runner does not take them for tests.
class ControlDispatchTest : public QObject {
    Q_OBJECT

    void columns()
    {
        // The rows must stream their cells in just this order: control, start fields, value,
        // expected fields, rebuild.
        QTest::addColumn<ControlDescriptor>("control");
        QTest::addColumn<QVariantMap>("start");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<bool>("rebuild");
    }

    // Body shared by the tables that expect success. It starts from a default state, so a field
    // missing from the start map has its default value.
    void run()
    {
        QFETCH(ControlDescriptor, control);
        QFETCH(QVariantMap, start);
        QFETCH(QVariant, value);
        QFETCH(QVariantMap, expected);
        QFETCH(bool, rebuild);
        MyHomePageState state;
        storeFields(state, start);
        // A failed check inside a helper returns only from that helper. Without this test the
        // control would run on a half-filled state and blur the real cause.
        if (QTest::currentTestFailed())
            return;
        const DispatchResult result = applyControl(state, control, value);
        // Ok is required even in rows that change nothing: a refused keystroke is a normal
        // outcome, not an error.
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.rebuild, rebuild);
        expectFields(state, expected);
    }

private slots:
    void families_data()
    {
        columns();
        const auto flag = flagChip(QStringLiteral("undividedheartOn"), text(QStringLiteral("Undivided Heart")));
        QTest::newRow("flag chip on") << flag << fields({{"undividedheartOn", false}}) << QVariant(true)
                                      << fields({{"undividedheartOn", true}}) << true;
        QTest::newRow("flag chip off") << flag << fields({{"undividedheartOn", true}}) << QVariant(false)
                                       << fields({{"undividedheartOn", false}}) << true;

        // A chip showing a condition: the flag becomes the opposite of what it showed.
        auto waves = flagChip(QStringLiteral("zhonglieOn"), text(QStringLiteral("Resonant Waves")));
        waves.selection = SelectionRule::flag(QStringLiteral("zhonglieOn"));
        QTest::newRow("condition chip, no value") << waves << fields({{"zhonglieOn", true}}) << none
                                                  << fields({{"zhonglieOn", false}}) << true;

        // The value passed in is false while the flag is true, so the row would fail if the chip
        // wrote its value. It only asks for a rebuild; the inert chip below does not even do that.
        const auto rebuildTap = displayChip(text(QStringLiteral("Conqueror of Evil")),
                                            SelectionRule::flag(QStringLiteral("baneofallevilOn")));
        QTest::newRow("display chip rebuilds only")
            << rebuildTap << fields({{"baneofallevilOn", true}}) << QVariant(false)
            << fields({{"baneofallevilOn", true}}) << true;
        QTest::newRow("inert chip does nothing")
            << inertChip(text(QStringLiteral("HP")), SelectionRule::always()) << QVariantMap() << QVariant(false)
            << QVariantMap() << false;

        // A choice chip stores its own number and ignores what was stored before, so a second tap
        // on it changes nothing. It still asks for a rebuild.
        const auto amos3 = choiceChip(QStringLiteral("amosstack"), 3, {labelLiteral(QStringLiteral("0.3s"))});
        QTest::newRow("choice chip") << amos3 << fields({{"amosstack", 1}}) << none << fields({{"amosstack", 3}}) << true;
        QTest::newRow("choice chip again keeps k")
            << amos3 << fields({{"amosstack", 3}}) << none << fields({{"amosstack", 3}}) << true;
        // 0 is a choice like any other and must overwrite the 45.
        const auto dissolution0 = choiceChip(QStringLiteral("dissolutioneondmgpercent"), 0, {labelLiteral("0")});
        QTest::newRow("choice chip of 0") << dissolution0 << fields({{"dissolutioneondmgpercent", 45}}) << none
                                          << fields({{"dissolutioneondmgpercent", 0}}) << true;

        // Unlike a choice chip, a rating chip tapped at its own number goes back to 0: 5 becomes
        // 0, but 2 becomes 5.
        const auto serpent5 = ratingChip(QStringLiteral("serpentstack"), 5, {labelLiteral("5")});
        QTest::newRow("rating chip clears its own k")
            << serpent5 << fields({{"serpentstack", 5}}) << none << fields({{"serpentstack", 0}}) << true;
        QTest::newRow("rating chip selects another k")
            << serpent5 << fields({{"serpentstack", 2}}) << none << fields({{"serpentstack", 5}}) << true;

        // With 9 divisions the value is the step and not the level. Step 1 is 1 + 89 / 9 = 10.89,
        // stored as 10, and step 9 is 90.
        const auto level = intSlider(QStringLiteral("level"), {1, 90, 9}, text(QStringLiteral("Lv")));
        QTest::newRow("level slider step 1") << level << fields({{"level", 80}}) << QVariant(1)
                                             << fields({{"level", 10}}) << true;
        QTest::newRow("level slider step 9") << level << fields({{"level", 1}}) << QVariant(9.0)
                                             << fields({{"level", 90}}) << true;
        // With 0 divisions the value is the position itself, and its fraction is cut, not rounded:
        // 99.99 gives 99.
        const auto enemylv = intSlider(QStringLiteral("enemylv"), {1, 100, 0}, text(QStringLiteral("EnemyLv")));
        QTest::newRow("continuous slider truncates") << enemylv << fields({{"enemylv", 80}}) << QVariant(99.99)
                                                     << fields({{"enemylv", 99}}) << true;

        const auto enemy = intDropDown(QStringLiteral("enemytype"), numberItems(1, 113), text(QStringLiteral("Enemytype")));
        QTest::newRow("drop-down") << enemy << fields({{"enemytype", 1}}) << QVariant(2) << fields({{"enemytype", 2}}) << true;
        // Picking the item already shown changes no field but still reports a rebuild.
        QTest::newRow("drop-down same item rebuilds")
            << enemy << fields({{"enemytype", 2}}) << QVariant(2) << fields({{"enemytype", 2}}) << true;

        const auto kazuha = numberField(QStringLiteral("kazuhaem"), QStringLiteral("kazuhaemcontroller"), 4,
                                        text(QStringLiteral("Kazuha EM")));
        // The number and the typed text are kept apart: 45 is stored while the text stays 0045, so
        // the field does not change under the user's hands.
        QTest::newRow("number field leading zeros")
            << kazuha << fields({{"kazuhaem", 800}, {"kazuhaemcontroller", "800"}}) << QVariant(QStringLiteral("0045"))
            << fields({{"kazuhaem", 45}, {"kazuhaemcontroller", "0045"}}) << true;
        QTest::newRow("number field emptied stores 0, stays empty")
            << kazuha << fields({{"kazuhaem", 800}, {"kazuhaemcontroller", "800"}}) << QVariant(QString())
            << fields({{"kazuhaem", 0}, {"kazuhaemcontroller", ""}}) << true;
        // A refused edit leaves the number and the text as they were and asks for no rebuild.
        QTest::newRow("number field refuses a letter")
            << kazuha << fields({{"kazuhaem", 80}, {"kazuhaemcontroller", "80"}}) << QVariant(QStringLiteral("80x"))
            << fields({{"kazuhaem", 80}, {"kazuhaemcontroller", "80"}}) << false;

        const auto normal = decimalField(QStringLiteral("manualnormalatk"), QStringLiteral("manualnormalatkcontroller"),
                                         text(QStringLiteral("Normal Attack DMG")));
        // The third decimal is cut from both the text and the number, so the two still agree at
        // 1.23.
        QTest::newRow("decimal field third decimal dropped")
            << normal << fields({{"manualnormalatkcontroller", "1.2"}}) << QVariant(QStringLiteral("1.234"))
            << fields({{"manualnormalatk", 1.23}, {"manualnormalatkcontroller", "1.23"}}) << true;
        // A trailing point is kept in the text so that decimals can follow, while the number is
        // already 12.
        QTest::newRow("decimal field trailing point")
            << normal << fields({{"manualnormalatkcontroller", "12"}}) << QVariant(QStringLiteral("12."))
            << fields({{"manualnormalatk", 12.0}, {"manualnormalatkcontroller", "12."}}) << true;
        QTest::newRow("decimal field emptied")
            << normal << fields({{"manualnormalatkcontroller", "1"}}) << QVariant(QString())
            << fields({{"manualnormalatk", 0.0}, {"manualnormalatkcontroller", ""}}) << true;
        // Text that begins with a point is refused as a whole, so both the old text and the old
        // number stay.
        QTest::newRow("decimal field keeps text when first digit deleted")
            << normal << fields({{"manualnormalatk", 1.5}, {"manualnormalatkcontroller", "1.5"}})
            << QVariant(QStringLiteral(".5"))
            << fields({{"manualnormalatk", 1.5}, {"manualnormalatkcontroller", "1.5"}}) << false;
    }
    void families() { run(); }

    void linkedEffects_data()
    {
        columns();
        // The field name doubles as the label, since the checks do not look at labels.
        auto flag = [](const char *field) { return flagChip(QString::fromLatin1(field), text(QString::fromLatin1(field))); };

        // The expected map also names the other part, to show that switching one part on brings in
        // the resonance but not its sibling.
        QTest::newRow("dendro part 1 on switches resonance on")
            << flag("dendro2p1On") << fields({{"dendro2On", false}, {"dendro2p1On", false}}) << QVariant(true)
            << fields({{"dendro2On", true}, {"dendro2p1On", true}, {"dendro2p2On", false}}) << true;
        QTest::newRow("dendro part 2 on switches resonance on")
            << flag("dendro2p2On") << fields({{"dendro2On", false}}) << QVariant(true)
            << fields({{"dendro2On", true}, {"dendro2p2On", true}, {"dendro2p1On", false}}) << true;
        // The link runs one way: a part switched off leaves the resonance on, while the resonance
        // switched off takes both parts with it.
        QTest::newRow("dendro part off leaves resonance")
            << flag("dendro2p1On") << fields({{"dendro2On", true}, {"dendro2p1On", true}}) << QVariant(false)
            << fields({{"dendro2On", true}, {"dendro2p1On", false}}) << true;
        QTest::newRow("dendro off clears both parts")
            << flag("dendro2On") << fields({{"dendro2On", true}, {"dendro2p1On", true}, {"dendro2p2On", true}})
            << QVariant(false) << fields({{"dendro2On", false}, {"dendro2p1On", false}, {"dendro2p2On", false}}) << true;
        QTest::newRow("dendro on leaves parts off")
            << flag("dendro2On") << fields({{"dendro2On", false}}) << QVariant(true)
            << fields({{"dendro2On", true}, {"dendro2p1On", false}, {"dendro2p2On", false}}) << true;

        // Switching the 3 geo flag on implies the 1 geo flag. Nothing follows in the other
        // direction, so the third row ends with 3 on and 1 off.
        QTest::newRow("gorou 3 geo on sets 1 geo")
            << flag("goroue3On") << fields({{"goroue1On", false}}) << QVariant(true)
            << fields({{"goroue3On", true}, {"goroue1On", true}}) << true;
        QTest::newRow("gorou 3 geo off leaves 1 geo")
            << flag("goroue3On") << fields({{"goroue1On", true}, {"goroue3On", true}}) << QVariant(false)
            << fields({{"goroue3On", false}, {"goroue1On", true}}) << true;
        QTest::newRow("gorou 1 geo off leaves 3 geo")
            << flag("goroue1On") << fields({{"goroue1On", true}, {"goroue3On", true}}) << QVariant(false)
            << fields({{"goroue3On", true}, {"goroue1On", false}}) << true;

        // The level is set to 3 whichever way the flag goes. The starts of 1 and 4 show that it is
        // overwritten, not just capped or raised.
        QTest::newRow("yae c2 on sets level 3")
            << flag("yaec2On") << fields({{"sesshousakuralv", 1}}) << QVariant(true)
            << fields({{"yaec2On", true}, {"sesshousakuralv", 3}}) << true;
        QTest::newRow("yae c2 off sets level 3")
            << flag("yaec2On") << fields({{"yaec2On", true}, {"sesshousakuralv", 4}}) << QVariant(false)
            << fields({{"yaec2On", false}, {"sesshousakuralv", 3}}) << true;
        // The same pattern with 4: a stack of 5 comes down and a stack of 0 goes up.
        QTest::newRow("ayato c2 off sets stack 4")
            << flag("ayatoc2On") << fields({{"ayatoc2On", true}, {"namisenstack", 5}}) << QVariant(false)
            << fields({{"ayatoc2On", false}, {"namisenstack", 4}}) << true;
        QTest::newRow("ayato c2 on sets stack 4")
            << flag("ayatoc2On") << fields({{"namisenstack", 0}}) << QVariant(true)
            << fields({{"ayatoc2On", true}, {"namisenstack", 4}}) << true;

        // The two passives exclude each other. Switching 2 off also switches 1 on, so one of them
        // stays active after a tap on 2.
        QTest::newRow("deathmatch 2 on clears 1")
            << flag("deathmatchpassive2On") << fields({{"deathmatchpassive1On", true}, {"deathmatchpassive2On", false}})
            << QVariant(true) << fields({{"deathmatchpassive1On", false}, {"deathmatchpassive2On", true}}) << true;
        QTest::newRow("deathmatch 2 off sets 1")
            << flag("deathmatchpassive2On") << fields({{"deathmatchpassive1On", false}, {"deathmatchpassive2On", true}})
            << QVariant(false) << fields({{"deathmatchpassive1On", true}, {"deathmatchpassive2On", false}}) << true;
        QTest::newRow("deathmatch 1 on clears 2")
            << flag("deathmatchpassive1On") << fields({{"deathmatchpassive2On", true}})
            << QVariant(true) << fields({{"deathmatchpassive1On", true}, {"deathmatchpassive2On", false}}) << true;

        auto jade = [](int k) {
            return choiceChip(QStringLiteral("primordialjadewingedspearstack"), k, {labelLiteral(QString::number(k))});
        };
        // The second passive follows the stack: 7 sets it and 6 clears it again.
        QTest::newRow("jade spear stack 7 sets passive 2")
            << jade(7) << fields({{"primordialjadewingedspearpassive2On", false}}) << none
            << fields({{"primordialjadewingedspearstack", 7}, {"primordialjadewingedspearpassive2On", true}}) << true;
        QTest::newRow("jade spear stack 6 clears passive 2")
            << jade(6) << fields({{"primordialjadewingedspearstack", 7}, {"primordialjadewingedspearpassive2On", true}})
            << none << fields({{"primordialjadewingedspearstack", 6}, {"primordialjadewingedspearpassive2On", false}})
            << true;

        // The chip's number is one more than what is stored, so 4 stores 3 and 1 stores 0.
        QTest::newRow("gilded dreams chip 4 stores 3")
            << gildedDreamCountChip(4) << fields({{"glideddream4pccount", 1}}) << none
            << fields({{"glideddream4pccount", 3}}) << true;
        QTest::newRow("gilded dreams chip 1 stores 0")
            << gildedDreamCountChip(1) << fields({{"glideddream4pccount", 3}}) << none
            << fields({{"glideddream4pccount", 0}}) << true;

        // 14 divisions over 0 to 14 make each step one second. The bonus is 1 + 3.5 per second: 3
        // s gives 11.5 and 14 s gives 50.
        const auto adapt = intSlider(QStringLiteral("adaptwitheasetime"), {0, 14, 14}, text(QStringLiteral("DMG Bonus")));
        QTest::newRow("adapt with ease 14 s")
            << adapt << fields({{"adaptwitheasetime", 0}}) << QVariant(14)
            << fields({{"adaptwitheasetime", 14}, {"adaptwitheasedmgpercent", 50.0}}) << true;
        QTest::newRow("adapt with ease 0 s")
            << adapt << fields({{"adaptwitheasetime", 5}, {"adaptwitheasedmgpercent", 18.5}}) << QVariant(0)
            << fields({{"adaptwitheasetime", 0}, {"adaptwitheasedmgpercent", 1.0}}) << true;
        QTest::newRow("adapt with ease 3 s")
            << adapt << QVariantMap() << QVariant(3)
            << fields({{"adaptwitheasetime", 3}, {"adaptwitheasedmgpercent", 11.5}}) << true;
    }
    void linkedEffects() { run(); }

    // Each row has one thing wrong with the field, the value or the descriptor. Labels are left
    // empty because the dispatch must fail whatever they say.
    void errors_data()
    {
        QTest::addColumn<ControlDescriptor>("control");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("unknown field") << flagChip(QStringLiteral("nosuchflagOn"), {}) << QVariant(true);
        // The field exists, but a flag chip must not write to an int.
        QTest::newRow("flag chip on an int field") << flagChip(QStringLiteral("level"), {}) << QVariant(true);
        QTest::newRow("flag chip given a number") << flagChip(QStringLiteral("pyro2On"), {}) << QVariant(1.5);
        // The text "2" is refused although it could be converted: a drop-down takes its value as a
        // number only.
        QTest::newRow("drop-down item not an integer")
            << intDropDown(QStringLiteral("enemytype"), {}, {}) << QVariant(QStringLiteral("2"));
        // A fraction is an error here, where a slider would cut it off.
        QTest::newRow("drop-down item with a fraction") << intDropDown(QStringLiteral("enemytype"), {}, {}) << QVariant(2.5);
        QTest::newRow("slider given a text") << intSlider(QStringLiteral("level"), {1, 90, 9}, {}) << QVariant(QStringLiteral("3"));
        auto mismatched = flagChip(QStringLiteral("pyro2On"), {});
        // Field and value would suit a flag chip, so only the clash between the kind and the rest
        // of the descriptor can cause the error.
        mismatched.kind = ControlKind::Slider;
        QTest::newRow("family does not fit the kind") << mismatched << QVariant(true);
    }
    void errors()
    {
        QFETCH(ControlDescriptor, control);
        QFETCH(QVariant, value);
        MyHomePageState state;
        // A copy taken before the call, so the checks below can show that a refused control wrote
        // nothing to the fields these rows aim at.
        const MyHomePageState before = state;
        const DispatchResult result = applyControl(state, control, value);
        QVERIFY(!result.ok());
        // A failure must not ask for a rebuild, as nothing has changed that would need to be
        // drawn.
        QVERIFY(!result.rebuild);
        QCOMPARE(readIntField(state, u"level"), readIntField(before, u"level"));
        QCOMPARE(readIntField(state, u"enemytype"), readIntField(before, u"enemytype"));
        QCOMPARE(readBoolField(state, u"pyro2On"), readBoolField(before, u"pyro2On"));
    }

    // Tapping a card succeeds without a rebuild. Its only effect is a line of text handed back in
    // the result, which leaves the printing to the caller.
    void cardTapWritesLineOnly()
    {
        MyHomePageState state;
        const DispatchResult result = applyControl(state, cardTapIcon(QStringLiteral("flower")), {});
        QVERIFY(result.ok());
        QVERIFY(!result.rebuild);
        QCOMPARE(result.consoleLine, QStringLiteral("Card tapped."));
    }
};

LUMIVANE_TEST(ControlDispatchTest)
#include "handlers_test.moc"
