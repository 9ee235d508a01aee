/*
 * Checks the set-bonus flags that artifactstatcontrol derives from the two set choices in a
 * MyHomePageState. The flag names come from allFields and not from ArtifactSets, so the two lists
 * can be held against each other. The main test brings a state in line with two slots, may flip
 * one flag by hand, makes the call under test and then compares the slots, the flags and the stack
 * counts.
 */
#include "core/state/fieldregistry.h"
#include "core/state/state.h"
#include "equipment/sets/artifactsets.h"
#include "equipment/sets/artifactstatcontrol.h"
#include "testregistry.h"

#include <QtTest>

namespace {

// Every set-bonus flag of the record, found by name rather than through the
// set table, so a set missing from the table shows up as a stale flag.
QStringList setFlagNames()
{
    // The kind test keeps out fields that getField<bool> in the callers could not read.
    // blizzardfrozen is spelled out because it has neither suffix.
    QStringList names;
    for (const FieldRef &f : allFields()) {
        const QString name = f.name.toString();
        if (f.kind == FieldKind::Bool &&
            (name.endsWith(u"2pc") || name.endsWith(u"4pc") || name == u"blizzardfrozen"))
            names << name;
    }
    return names;
}

} // namespace

class ArtifactStatControlTest : public QObject {
    Q_OBJECT

private slots:
    void everyFlagIsKnown()
    {
        const QStringList names = setFlagNames();
        QCOMPARE(names.size(), 42);
        // Seeded with blizzardfrozen, which the table does not list as a 2-piece or 4-piece flag;
        // the table has to supply the other 41. A flag shared by two sets would appear twice and
        // fail the comparison.
        QStringList fromTable{QStringLiteral("blizzardfrozen")};
        for (const ArtifactSet &set : ArtifactSets) {
            for (auto member : {set.twoPiece, set.fourPiece}) {
                // A null member pointer marks a bonus that has no flag.
                if (!member)
                    continue;
                for (const FieldRef &f : allFields()) {
                    if (const auto *m = std::get_if<bool MyHomePageState::*>(&f.member); m && *m == member)
                        fromTable << f.name.toString();
                }
            }
        }
        fromTable.sort();
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(fromTable, sorted);
    }

    // The flags of a new state must equal those computed from its default slots, so a recompute
    // without a new choice alters nothing.
    void defaultsFollowTheRule()
    {
        MyHomePageState fresh;
        MyHomePageState recomputed;
        artifactstatcontrol(recomputed);
        for (const QString &name : setFlagNames())
            QCOMPARE(getField<bool>(recomputed, name), getField<bool>(fresh, name));
    }

    // One slot with a set normally gives its 2pc flag, and both slots with it add the 4pc flag. In
    // the first row A goes from troupe to blizzard, so the three blizzard flags are on and
    // troupe2pc goes off.
    void flags_data()
    {
        QTest::addColumn<QString>("slotA");
        QTest::addColumn<QString>("slotB");
        QTest::addColumn<QString>("handSwitched"); // a flag flipped by hand before the call
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expectedA");
        QTest::addColumn<QString>("expectedB");
        QTest::addColumn<QStringList>("expectedOn");

        const QStringList blizzard4{"blizzard2pc", "blizzard4pc", "blizzardfrozen"};
        QTest::newRow("both blizzard") << "troupe" << "blizzard" << "" << "A" << "blizzard"
                                       << "blizzard" << "blizzard" << blizzard4;
        QTest::newRow("two sets") << "blizzard" << "blizzard" << "" << "B" << "troupe" << "blizzard"
                                  << "troupe" << QStringList{"blizzard2pc", "troupe2pc"};
        QTest::newRow("thundersoother pair has only its 4-piece flag")
            << "thundersoother" << "blizzard" << "" << "B" << "thundersoother" << "thundersoother"
            << "thundersoother" << QStringList{"thundersoother4pc"};
        QTest::newRow("one thundersoother sets nothing")
            << "blizzard" << "blizzard" << "" << "A" << "thundersoother" << "thundersoother" << "blizzard"
            << QStringList{"blizzard2pc"};
        for (const char *one : {"blood", "viridescent", "archaic", "deepwood"}) {
            const QString key = QString::fromLatin1(one);
            QTest::newRow(qPrintable(key + " pair")) << key << "blizzard" << "" << "B" << key << key << key
                                                     << QStringList{key + "2pc"};
        }
        // A slot text other than A or B ignores the key: witch is not stored, yet the recompute
        // switches the hand-cleared blizzard2pc back on.
        QTest::newRow("other slot text only recomputes")
            << "blizzard" << "blizzard" << "blizzard2pc" << "C" << "witch" << "blizzard" << "blizzard"
            << blizzard4;
        QTest::newRow("record reader passes slot A's key as the slot")
            << "echo" << "echo" << "echo4pc" << "echo" << "echo" << "echo" << "echo"
            << QStringList{"echo2pc", "echo4pc"};
        QTest::newRow("re-choosing the same set restores a hand-cleared flag")
            << "pale" << "pale" << "pale4pc" << "B" << "pale" << "pale" << "pale"
            << QStringList{"pale2pc", "pale4pc"};
        QTest::newRow("a hand-set flag of an absent set is cleared")
            << "witch" << "blizzard" << "husk2pc" << "B" << "blizzard" << "witch" << "blizzard"
            << QStringList{"witch2pc", "blizzard2pc"};
        // The empty key is stored as given and matches no set, so A adds no flag and pale counts
        // for one slot.
        QTest::newRow("empty key") << "blizzard" << "pale" << "" << "A" << "" << "" << "pale"
                                   << QStringList{"pale2pc"};
        QTest::newRow("witch pair broken up") << "witch" << "witch" << "" << "A" << "pale" << "pale" << "witch"
                                              << QStringList{"pale2pc", "witch2pc"};
        QTest::newRow("keys are case-sensitive") << "blizzard" << "blizzard" << "" << "A" << "Witch"
                                                 << "Witch" << "blizzard" << QStringList{"blizzard2pc"};
        QTest::newRow("gilded dreams keeps its historic key")
            << "glideddream" << "blizzard" << "" << "B" << "glideddream" << "glideddream" << "glideddream"
            << QStringList{"glideddream2pc", "glideddream4pc"};
    }

    void flags()
    {
        QFETCH(QString, slotA);
        QFETCH(QString, slotB);
        QFETCH(QString, handSwitched);
        QFETCH(QString, slot);
        QFETCH(QString, key);
        QFETCH(QString, expectedA);
        QFETCH(QString, expectedB);
        QFETCH(QStringList, expectedOn);

        MyHomePageState s;
        s.artifactAselect = slotA;
        s.artifactBselect = slotB;
        // Aligns the flags with the slots first, so the flip below has a known direction: echo4pc
        // is on for an echo pair and goes off, husk2pc is off for witch and blizzard and comes on.
        artifactstatcontrol(s);
        if (!handSwitched.isEmpty()) {
            const bool was = *getField<bool>(s, handSwitched);
            QCOMPARE(setField(s, handSwitched, !was), FieldResult::Ok);
        }
        s.witch4pcstack = 3;
        s.pale4pcstack = 1;
        s.glideddream4pccount = 2;

        artifactstatcontrol(s, slot, key);

        QCOMPARE(s.artifactAselect, expectedA);
        QCOMPARE(s.artifactBselect, expectedB);
        // Goes over the full list of flag names, so a flag left on by mistake fails as well as one
        // that is missing.
        for (const QString &name : setFlagNames()) {
            if (getField<bool>(s, name) != expectedOn.contains(name))
                QFAIL(qPrintable(name + " is wrong"));
        }
        // Stacks and counts belong to the set options, not to the set choice.
        QCOMPARE(s.witch4pcstack, 3);
        QCOMPARE(s.pale4pcstack, 1);
        QCOMPARE(s.glideddream4pccount, 2);
    }

    void setLookup()
    {
        QVERIFY(artifactSet(u"husk"));
        QCOMPARE(artifactSet(u"husk")->displayName, QStringView(u"Husk of Opulent Dreams"));
        QVERIFY(!artifactSet(u"Husk"));
        QVERIFY(!artifactSet(u""));
        // Each picker place is used once.
        QList<int> places;
        for (const ArtifactSet &set : ArtifactSets)
            places << set.pickerPlace;
        std::sort(places.begin(), places.end());
        // After sorting, entry i must be i + 1, which rules out gaps as well as repeats: 1, 1, 3
        // fails at the second entry.
        for (int i = 0; i < places.size(); ++i)
            QCOMPARE(places[i], i + 1);
    }
};

LUMIVANE_TEST(ArtifactStatControlTest)
#include "artifactstatcontrol_test.moc"
