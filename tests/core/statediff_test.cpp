/*
 * Tests stateDifferences, which compares two state records and returns the names of the fields
 * that differ. A row carries two functions: the first prepares a record, which is then copied, and
 * the second alters only the copy. The rows concentrate on values where operator== and a
 * comparison of bits disagree, namely signed zeros and NaN.
 */
#include "core/state/state.h"
#include "statediff.h"
#include "testregistry.h"

#include <QTest>
#include <functional>
#include <limits>

// The comparison the readers' tests and the fuzz targets use to prove that a
// refused input left the state as it was: it must see every bit that changed,
// in plain fields and inside the per-record tables alike.
using Change = std::function<void(MyHomePageState &)>;
Q_DECLARE_METATYPE(Change)

class StateDiffTest : public QObject {
    Q_OBJECT
private slots:
    void differences_data()
    {
        QTest::addColumn<Change>("setup");  // done to both states
        QTest::addColumn<Change>("change"); // then done to the second only
        QTest::addColumn<QStringList>("expected");
        const Change none = [](MyHomePageState &) {};
        const double nan = std::numeric_limits<double>::quiet_NaN();

        // 0.0 == -0.0 is true in C++, so an ordinary comparison would miss this change.
        QTest::newRow("a real turned into -0.0")
            << none << Change([](MyHomePageState &s) { s.levelPyroDMGpercent = -0.0; })
            << QStringList{"levelPyroDMGpercent"};
        // A change inside a triple is reported under the name of the triple, not of its part.
        QTest::newRow("a damage result turned into -0.0")
            << none << Change([](MyHomePageState &s) { s.hit1dmg.exp = -0.0; }) << QStringList{"hit1dmg"};
        // The setup gives both tables the key 90, so the sign of the zero is the only difference
        // left.
        QTest::newRow("a table entry turned into -0.0")
            << Change([](MyHomePageState &s) { s.weaponCRtable[90] = 0.0; })
            << Change([](MyHomePageState &s) { s.weaponCRtable[90] = -0.0; }) << QStringList{"weaponCRtable"};
        // The added value is 0.0, so treating an absent key as zero would hide it.
        QTest::newRow("a table entry added")
            << none << Change([](MyHomePageState &s) { s.weaponCRtable[1] = 0.0; }) << QStringList{"weaponCRtable"};
        QTest::newRow("an integer table entry changed")
            << none << Change([](MyHomePageState &s) { ++s.weaponatktable.begin()->second; })
            << QStringList{"weaponatktable"};
        // NaN is unequal to itself under ==, yet nothing changed here, so no name may be reported.
        QTest::newRow("the same NaN on both sides")
            << Change([nan](MyHomePageState &s) {
                   s.levelPyroDMGpercent = nan;
                   s.weaponCRtable[1] = nan;
               })
            << none << QStringList{};
        QTest::newRow("a NaN where a number was")
            << none << Change([nan](MyHomePageState &s) { s.weaponCRtable[1] = nan; })
            << QStringList{"weaponCRtable"};
        // Building from the character pointer copies the text into a new buffer. The comparison
        // must therefore go by contents, not by shared data.
        QTest::newRow("an equal text in a string of its own")
            << none << Change([](MyHomePageState &s) { s.currentcharacter = QString(s.currentcharacter.constData()); })
            << QStringList{};
    }
    void differences()
    {
        QFETCH(Change, setup);
        QFETCH(Change, change);
        QFETCH(QStringList, expected);
        MyHomePageState a;
        setup(a);
        // The copy is taken after the setup, so what the setup wrote is the same on both sides.
        MyHomePageState b = a;
        change(b);
        QCOMPARE(stateDifferences(a, b), expected);
        // Swapping the arguments must not matter: an entry present on only one side has to be
        // noticed from either side.
        QCOMPARE(stateDifferences(b, a), expected);
        QCOMPARE(stateDifferences(b, MyHomePageState(b)), QStringList());
    }
};

LUMIVANE_TEST(StateDiffTest)
#include "statediff_test.moc"
