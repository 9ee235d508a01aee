/*
 * Checks the two pickers from the options they offer to the effect of a choice on the state. Views
 * are built from a MyHomePageState or a slot name with identity translations, so labels can be
 * compared as plain English. Choices go through weaponstatcontrol and artifactstatcontrol, which
 * rewrite flags and tables in the state passed in. Each test makes its own state, so nothing
 * carries over from one to the next.
 */
#include "core/data/weaponflags.h"
#include "core/data/weapons.h"
#include "core/i18n/localization.h"
#include "core/state/state.h"
#include "core/weapon/weaponstatcontrol.h"
#include "equipment/pickers/imagemaps.h"
#include "equipment/pickers/pickertables.h"
#include "equipment/pickers/pickerviews.h"
#include "equipment/sets/artifactsets.h"
#include "equipment/sets/artifactstatcontrol.h"
#include "testregistry.h"

#include <QSet>
#include <QtTest>
#include <algorithm>

namespace {

// Keeps the options in view order, so comparing two lists also checks the order.
QStringList ids(const PickerView &view)
{
    QStringList out;
    for (const PickerOption &o : view.options)
        out << o.id;
    return out;
}

QStringList sectionIds(QStringView type)
{
    QStringList out;
    // An unknown type has no entries; the empty span turns that into an empty list, so the loop
    // needs no separate test.
    for (const PickerEntry &e : weaponPickerEntries(type).value_or(std::span<const PickerEntry>{}))
        out << e.id.toString();
    return out;
}

// Lists the set flags that are on as the set key plus 2 or 4. With blizzard in both slots and
// nothing switched by hand, the result is blizzard2, blizzard4 and frozen.
QStringList flagsOn(const MyHomePageState &s)
{
    QStringList on;
    for (const ArtifactSet &set : ArtifactSets) {
        // The flags are pointers to members and may be null for a set without that flag, so the
        // pointer is tested before it is applied to the state.
        if (set.twoPiece && s.*set.twoPiece)
            on << set.key.toString() + u'2';
        if (set.fourPiece && s.*set.fourPiece)
            on << set.key.toString() + u'4';
    }
    // This flag is not one of the 2-piece or 4-piece pointers of a set, so the loop above would
    // miss it.
    if (s.blizzardfrozen)
        on << QStringLiteral("frozen");
    // Sorting frees the result from the order of ArtifactSets; expected lists must be sorted the
    // same way.
    on.sort();
    return on;
}

} // namespace

class PickersTest : public QObject {
    Q_OBJECT

private slots:
    void weaponOptions_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("bow") << "ganyu" << 15 << "amos" << "bow";
        QTest::newRow("sword") << "ayaka" << 9 << "mistsplitterreforged" << "sword";
        QTest::newRow("claymore") << "eula" << 10 << "brokenpines" << "claymore";
        QTest::newRow("polearm") << "raiden" << 14 << "engulfinglightning" << "polearm";
        QTest::newRow("catalyst") << "yae" << 9 << "kagura" << "catalyst";
        // The custom character gets the sum of the five rows above: 15 + 9 + 10 + 14 + 9 = 57,
        // custom entries included.
        QTest::newRow("custom character") << "diy" << 57 << "amos" << "catalyst";
        // An unknown character still gets a titled view, only with no options.
        QTest::newRow("unknown character") << "nobody" << 0 << "" << "";
    }
    void weaponOptions()
    {
        QFETCH(QString, character);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        MyHomePageState s;
        s.currentcharacter = character;
        const PickerView view = weaponPickerView(s, Translations::identity());
        QCOMPARE(view.title, QStringLiteral("Select Weapon:"));
        QCOMPARE(int(view.options.size()), count);
        // front() and back() are undefined on an empty container, so the unknown character stops
        // here.
        if (count == 0)
            return;
        QCOMPARE(view.options.front().id, first);
        QCOMPARE(view.options.back().id, last);
        QCOMPARE(view.options.back().label, QStringLiteral("Custom"));
    }

    void customCharacterSeesEveryTypeInTurn()
    {
        MyHomePageState s;
        s.currentcharacter = QStringLiteral("diy");
        QStringList expected;
        // The order of this list is part of the check: the sections must follow one another as
        // bow, sword, claymore, polearm, catalyst.
        for (const auto type : {u"bow", u"sword", u"claymore", u"polearm", u"catalyst"})
            expected << sectionIds(type);
        QCOMPARE(ids(weaponPickerView(s, Translations::identity())), expected);
    }

    void optionsShowLabelAndPicture()
    {
        MyHomePageState s;
        s.currentcharacter = QStringLiteral("tighnari");
        const PickerView view = weaponPickerView(s, Translations::identity());
        const auto hunter = std::find_if(view.options.begin(), view.options.end(),
                                         [](const PickerOption &o) { return o.id == u"hunter"; });
        QVERIFY(hunter != view.options.end());
        // The label carries the curved apostrophe U+2019, so a comparison with a plain ' would
        // fail.
        QCOMPARE(hunter->label, QStringLiteral("Hunter\u2019s Path"));
        QCOMPARE(hunter->image, QStringLiteral("images/weapon/tighnaribis.png"));
    }

    // The picker offers exactly the weapons that have stats, one custom
    // weapon per type, and a picture for every one of them.
    void everyPickerIdIsKnown()
    {
        QSet<QString> withStats;
        for (const WeaponData &w : weaponDataTable())
            withStats << w.id.toString();
        QSet<QString> offered;
        int total = 0;
        for (const WeaponPickerSection &section : WeaponPickerTable) {
            const auto entries = section.entries;
            QVERIFY(!entries.empty());
            // The custom weapon stands last in its section, and its id is the weapon type itself,
            // such as "bow". The check on emptiness above must come first, since back() needs an
            // entry.
            const PickerEntry &custom = entries.back();
            QCOMPARE(custom.id, section.type);
            QCOMPARE(custom.label, u"Custom");
            QVERIFY(!findWeaponData(custom.id));
            for (const PickerEntry &e : entries) {
                QVERIFY2(weaponImage(e.id).has_value(), qPrintable(e.id.toString()));
                // Comparing addresses works because both references point into the same span; it
                // leaves out exactly the last entry, even if another had the same id.
                if (&e != &custom)
                    offered << e.id.toString();
                ++total;
            }
        }
        // The total counts the custom entries too, while the offered set leaves them out and is
        // compared with the weapons that have stats.
        QCOMPARE(total, 57);
        // Equality works both ways: a weapon with stats that no section offers fails here, and so
        // does an offered id without stats.
        QCOMPARE(offered, withStats);
    }

    void choosingACustomWeaponClearsTheWeapon()
    {
        for (const WeaponPickerSection &section : WeaponPickerTable) {
            MyHomePageState s;
            // Starts from a real weapon so that the later choice has values to clear.
            weaponstatcontrol(s, u"engulfinglightning");
            // Turning on the flag of every rule, not just those of the weapon chosen above, shows
            // that the next choice clears the flags of other weapons as well.
            for (const WeaponFlagRule &rule : weaponFlagRules())
                s.*rule.flag = true; // as if switched on by hand
            weaponstatcontrol(s, section.entries.back().id);
            QCOMPARE(s.weapon, section.type.toString());
            // The attack table keeps its level keys with zeros, while the energy recharge table
            // below is emptied. As all_of is true for an empty range, the size check that follows
            // is needed to prove the keys are still there.
            QVERIFY(std::all_of(s.weaponatktable.begin(), s.weaponatktable.end(),
                                [](const auto &kv) { return kv.second == 0; }));
            QCOMPARE(int(s.weaponatktable.size()), int(WeaponLevelKeys.size()));
            QVERIFY(s.weaponERpercenttable.empty());
            for (const WeaponFlagRule &rule : weaponFlagRules())
                QVERIFY2(!(s.*rule.flag), qPrintable(rule.weaponId.toString()));
        }
    }

    void setOptionsInDisplayOrder_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("title");
        QTest::newRow("A") << "A" << "Select Artifact 2-Set A:";
        QTest::newRow("B") << "B" << "Select Artifact 2-Set B:";
    }
    void setOptionsInDisplayOrder()
    {
        QFETCH(QString, slot);
        QFETCH(QString, title);
        const PickerView view = artifactSetPickerView(slot, Translations::identity());
        QCOMPARE(view.title, title);
        QCOMPARE(int(view.options.size()), kArtifactSetCount);
        // Display order is the sets' picker place, not the order the flags are derived in.
        for (const ArtifactSet &set : ArtifactSets) {
            // pickerPlace counts from 1 and the options from 0, so the set with place 1 is the
            // first option.
            const PickerOption &o = view.options.at(set.pickerPlace - 1);
            QCOMPARE(o.id, set.key.toString());
            QCOMPARE(o.label, set.displayName.toString());
            QCOMPARE(std::optional<QString>(o.image), artifactSetImage(set.key));
        }
        QCOMPARE(view.options.front().id, QStringLiteral("blizzard"));
        QCOMPARE(view.options.at(1).id, QStringLiteral("troupe"));
        QCOMPARE(view.options.back().id, QStringLiteral("deepwood"));
    }

    void choosingASet_data()
    {
        QTest::addColumn<QString>("slotA");
        QTest::addColumn<QString>("slotB");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expectedA");
        QTest::addColumn<QString>("expectedB");
        QTest::addColumn<QStringList>("expectedOn");
        // Each row gives the two slots before the choice, the slot and key chosen, then the slots
        // and flags expected after it.
        QTest::newRow("A: a second set") << "blizzard" << "blizzard" << "A" << "witch" << "witch" << "blizzard"
                                         << QStringList{"blizzard2", "witch2"};
        // Putting A's set into B completes the pair, so witch4 comes on and blizzard2 goes off.
        QTest::newRow("B: the set A holds") << "witch" << "blizzard" << "B" << "witch" << "witch" << "witch"
                                            << QStringList{"witch2", "witch4"};
        // Replacing one half of a pair drops echo4 but leaves echo2, as one slot still holds the
        // set.
        QTest::newRow("A: pair broken") << "echo" << "echo" << "A" << "tsuba" << "tsuba" << "echo"
                                        << QStringList{"echo2", "tsuba2"};
        QTest::newRow("B: one-flag set") << "blizzard" << "blizzard" << "B" << "deepwood" << "blizzard"
                                         << "deepwood" << QStringList{"blizzard2", "deepwood2"};
    }
    void choosingASet()
    {
        QFETCH(QString, slotA);
        QFETCH(QString, slotB);
        QFETCH(QString, slot);
        QFETCH(QString, key);
        QFETCH(QString, expectedA);
        QFETCH(QString, expectedB);
        QFETCH(QStringList, expectedOn);
        MyHomePageState s;
        s.artifactAselect = slotA;
        s.artifactBselect = slotB;
        // The slots were written straight into the state, so this call brings the flags into line
        // with them before the choice under test.
        artifactstatcontrol(s);
        artifactstatcontrol(s, slot, key);
        QCOMPARE(s.artifactAselect, expectedA);
        QCOMPARE(s.artifactBselect, expectedB);
        // flagsOn returns a sorted list, so the expected one must be sorted before they are
        // compared.
        expectedOn.sort();
        QCOMPARE(flagsOn(s), expectedOn);
    }

    // Every set both pickers offer turns its 4-piece flag on when it fills both slots.
    void everyPairTurnsItsFourPieceOn()
    {
        for (const PickerEntry &e : ArtifactSetPickerTable) {
            const ArtifactSet *set = artifactSet(e.id);
            // A failed check leaves the slot at once, so the uses of the pointer below never see
            // null.
            QVERIFY2(set, qPrintable(e.id.toString()));
            MyHomePageState s;
            artifactstatcontrol(s, u"A", e.id);
            artifactstatcontrol(s, u"B", e.id);
            // A set without a 4-piece flag, or with the TwoPieceOnly rule, has no 4-piece flag to
            // expect, so it is only checked to be a known key.
            if (set->fourPiece && set->rule != SetFlagRule::TwoPieceOnly)
                QVERIFY2(s.*set->fourPiece, qPrintable(e.id.toString()));
        }
    }
};

LUMIVANE_TEST(PickersTest)
#include "pickers_test.moc"
