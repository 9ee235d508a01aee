/*
 * Applies build records to a page state with setbuild and compares the outcome, field by field,
 * with a state derived by other means. Records start as exportdata output, are parsed into an
 * ordered object, edited one key at a time and dumped back to text, so a row differs from a
 * readable record just where it says so. For accepted records appliedUpTo works out the expected
 * state, side effects of the weapon and the sets included. For refused ones the state and the
 * theme must equal what they were before the call.
 */
#include "buildrecordfixture.h"
#include "core/data/roster.h"
#include "core/format/format.h"
#include "core/weapon/weaponstatcontrol.h"
#include "equipment/sets/artifactstatcontrol.h"
#include "online/buildrecord/buildrecord.h"
#include "statediff.h"
#include "testregistry.h"

#include <QtTest>
#include <algorithm>

namespace {

// Not valid JSON, so it cannot be mistaken for a replacement value; mutated() must compare against
// it before parsing.
const QString kAbsent = QStringLiteral("<absent>");

// The text is dereferenced at once, so the state must be one exportdata can write: a NaN or an
// infinity in a recorded field yields no record.
ordered_json recordOf(const MyHomePageState &s)
{
    return ordered_json::parse(exportdata(s).text->toStdString());
}

// dump() without arguments is compact, keeps the object's key order and writes a real 80.0 as
// "80.0", so the kind of a number chosen by a row survives into the text.
QString textOf(const ordered_json &j)
{
    return QString::fromStdString(j.dump());
}

// The record of changedState() with one key replaced by the given JSON text
// (or removed).
QString mutated(const QString &key, const QString &json)
{
    ordered_json j = recordOf(changedState());
    // Assigning to a key that exists keeps its place in an ordered object; a key the record lacks
    // would be appended at the end.
    if (json == kAbsent)
        j.erase(key.toStdString());
    else
        j[key.toStdString()] = ordered_json::parse(json.toStdString());
    return textOf(j);
}

// What applying the first keys of `record` up to (not including) `stop` must
// change in `base`: the recorded fields, the text controls of the text
// inputs, the piece counters, manualset and whatever the weapon and the sets
// bring with them.
MyHomePageState appliedUpTo(const MyHomePageState &base, const MyHomePageState &record, const QString &stop)
{
    // Starting from base means that keys from `stop` onwards, and fields the record does not
    // carry, keep the values they had.
    MyHomePageState s = base;
    s.currentcharacter = record.currentcharacter;
    s.manualset = true;
    for (const QString &key : readingOrder()) {
        // A stop that equals no key, like the QString() passed by roundTrip, lets the loop run
        // through the whole reading order.
        if (key == stop)
            break;
        // Already handled above through currentcharacter, which is set whatever the value of
        // `stop`.
        if (key == QLatin1String("character"))
            continue;
        // A record key and its field can have different names, so the key is mapped first; the
        // reference then copies the value whatever its kind.
        const auto ref = findField(fieldOfKey(key));
        ref->set(s, ref->get(record));
        if (textInputKeys().contains(key))
            setField<QString>(s, key + QStringLiteral("controller"), *getField<QString>(record, key + "controller"));
        // Runs as soon as the weapon is stored, so keys later in the reading order overwrite what
        // it sets. The name is passed as a copy because the call changes the state that holds the
        // original.
        if (key == QLatin1String("weapon"))
            weaponstatcontrol(s, QString(s.weapon));
        // Takes nothing but the state, so it works from the set choices stored up to this key.
        // Moving it behind the loop would let it overwrite fields read later.
        if (key == QLatin1String("artifactBselect"))
            artifactstatcontrol(s);
    }
    // Counters are recounted from the switches instead of copied from the record's state. For
    // piece 1 a name such as stat1atkpercentOn matches; stat1count does not end in "On", so the
    // int is not read as a bool.
    for (int piece = 1; piece <= 5; ++piece) {
        int on = 0;
        for (const FieldRef &f : allFields()) {
            const QString name = f.name.toString();
            if (name.startsWith(QStringLiteral("stat%1").arg(piece)) && name.endsWith(QLatin1String("On")))
                on += *f.ptr<bool>(s) ? 1 : 0;
        }
        // Written even when nothing is on, so a counter left over in base drops to 0.
        setField<int>(s, QStringLiteral("stat%1count").arg(piece), on);
    }
    return s;
}

// Fills the text control of each text input from its number. Call it on a source state before
// handing that state to appliedUpTo, which copies these texts into the expected state.
void setControllerTexts(MyHomePageState &s)
{
    for (const QString &key : textInputKeys()) {
        const auto v = getField(s, key);
        // Text inputs must be int or double fields; for another kind std::get<double> throws.
        const QString text = std::holds_alternative<int>(*v) ? QString::number(std::get<int>(*v))
                                                              : formatShortest(std::get<double>(*v));
        setField<QString>(s, key + QStringLiteral("controller"), text);
    }
}

} // namespace

// A Q_OBJECT class defined in a .cpp file needs its .moc included at the end, otherwise its
// meta-object is undefined. QtTest runs a test slot once for each row of the slot with the same
// name plus _data.
class BuildRecordReaderTest : public QObject {
    Q_OBJECT

private slots:
    // Every recorded input comes back, whatever order the keys stand in; the
    // weapon, the sets, the counters and the text controls follow.
    void roundTrip_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<int>("paddedTo"); // bytes of the whole text, spaces after the record; 0: none
        QTest::newRow("writing order") << false << 0;
        QTest::newRow("reversed keys") << true << 0;
        // 1048576 bytes are still accepted; a refusal row below covers one byte more.
        QTest::newRow("exactly the size limit") << false << 1024 * 1024;
    }
    void roundTrip()
    {
        QFETCH(bool, reversed);
        QFETCH(int, paddedTo);
        MyHomePageState source = changedState();
        setControllerTexts(source);
        ordered_json j = recordOf(source);
        // An ordered object lists keys as they were inserted, so refilling one backwards yields
        // the same pairs in reverse. The reader then meets the character last in the text and must
        // still follow its own order.
        if (reversed) {
            ordered_json r = ordered_json::object();
            const auto items = j.items();
            std::vector<std::pair<std::string, ordered_json>> all;
            for (const auto &it : items)
                all.emplace_back(it.key(), it.value());
            std::reverse(all.begin(), all.end());
            for (const auto &[k, v] : all)
                r[k] = v;
            j = r;
        }

        MyHomePageState s;
        int theme = -1;
        QString text = textOf(j);
        // Spaces after the closing brace are legal JSON, so the record stays the same. A text of
        // 3875 characters, for instance, would gain 1044701 spaces.
        if (paddedTo > 0)
            text += QString(paddedTo - text.size(), u' ');
        // Padding is counted in QString characters but the limit in UTF-8 bytes; the two agree as
        // long as the record is plain ASCII, which this confirms.
        QVERIFY(paddedTo == 0 || text.toUtf8().size() == paddedTo);
        const SetBuildResult result = setbuild(s, text, theme);
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(theme, *themeForCharacter(u"hutao"));
        // Exporting again must give the source's text to the character, in writing order, even
        // when the keys came in reversed.
        QCOMPARE(*exportdata(s).text, *exportdata(source).text);

        // Looks beyond the exported keys: counters, control texts and tables are not in the text
        // compared above.
        const MyHomePageState expected = appliedUpTo(MyHomePageState{}, source, QString());
        QCOMPARE(describe(changedFields(expected, s)), QString());
        QCOMPARE(s.stat1count, 4);
        QCOMPARE(s.kazuhaemcontroller, QString::number(source.kazuhaem));
        // A literal, because the expected control texts were made by this file's own helper and
        // would share its mistakes.
        QCOMPARE(s.manualatkcontroller, QStringLiteral("50"));
        // A fresh state with just this weapon applied supplies the table, which shows that reading
        // the record loaded it.
        MyHomePageState homa;
        weaponstatcontrol(homa, u"homa");
        QVERIFY(s.weaponatktable == homa.weaponatktable);
        // appliedUpTo gets its set bonuses from artifactstatcontrol, so these two lines state the
        // outcome for the recorded sets directly.
        QVERIFY(s.witch4pc);
        QVERIFY(!s.blizzard2pc);
    }

    // Refused at the first key it cannot take, whichever it is: the state and
    // the theme are as they were, the keys before it included.
    void refusalChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("failKey"); // empty: fails before any key

        QTest::newRow("not JSON") << "abc" << "";
        const QString whole = textOf(recordOf(changedState()));
        // Pads to 1048577 bytes. The record itself is valid, so its size alone causes the refusal,
        // before a key is looked at.
        QTest::newRow("one byte over the size limit")
            << whole + QString(1024 * 1024 + 1 - whole.size(), u' ') << "";
        // This row and the next three are valid JSON whose top level is not an object.
        QTest::newRow("array") << "[1,2]" << "";
        QTest::newRow("null") << "null" << "";
        QTest::newRow("number") << "42" << "";
        QTest::newRow("string") << "\"ganyu\"" << "";
        QTest::newRow("no character") << mutated("character", kAbsent) << "character";
        QTest::newRow("character not text") << mutated("character", "5") << "character";
        QTest::newRow("unknown character") << mutated("character", "\"nobody\"") << "character";
        // The kind counts as well as the value: 80 is a level the default record carries, yet 80.0
        // is refused.
        QTest::newRow("level 80.0") << mutated("level", "80.0") << "level";
        QTest::newRow("level not a breakpoint") << mutated("level", "85") << "level";
        // One past the highest accepted level, 15, which valuesAndTexts covers.
        QTest::newRow("talent level 16") << mutated("eburstlv", "16") << "eburstlv";
        QTest::newRow("unknown weapon") << mutated("weapon", "\"excalibur\"") << "weapon";
        QTest::newRow("weapon level 81") << mutated("weaponlv", "81") << "weaponlv";
        // Null stands for "absent" just for the optional keys, which begin at enemylv in writing
        // order; a required key refuses it.
        QTest::newRow("required null") << mutated("weaponref", "null") << "weaponref";
        QTest::newRow("unknown set B") << mutated("artifactBselect", "\"nope\"") << "artifactBselect";
        QTest::newRow("star 3") << mutated("gstar", "3") << "gstar";
        QTest::newRow("star 6") << mutated("gstar", "6") << "gstar";
        QTest::newRow("piece level 5") << mutated("clv", "5") << "clv";
        QTest::newRow("switch as 1") << mutated("stat2hpOn", "1") << "stat2hpOn";
        QTest::newRow("flat amount as real") << mutated("stat4atk", "14.0") << "stat4atk";
        // Exceeds a 32-bit int. Narrowed without a check it would wrap to -1294967296.
        QTest::newRow("integer too big") << mutated("stat1EM", "3000000000") << "stat1EM";
        // Narrowed to 32 bits this would become -2147483648, and the value in the next row
        // 2147483647.
        QTest::newRow("one past the largest integer") << mutated("stat1EM", "2147483648") << "stat1EM";
        QTest::newRow("one below the smallest integer") << mutated("stat1EM", "-2147483649") << "stat1EM";
        QTest::newRow("missing stat3EM") << mutated("stat3EM", kAbsent) << "stat3EM";
        QTest::newRow("enemy type 114") << mutated("enemytype", "114") << "enemytype";
        QTest::newRow("optional int as real") << mutated("enemylv", "80.0") << "enemylv";
        QTest::newRow("switch as 1 (optional)") << mutated("bennetqOn", "1") << "bennetqOn";
        QTest::newRow("digits as text") << mutated("bennetbasicatk", "\"500\"") << "bennetbasicatk";
        QTest::newRow("buff level 16") << mutated("bennetqlv", "16") << "bennetqlv";
        QTest::newRow("party of 5") << mutated("yunjinpartynum", "5") << "yunjinpartynum";
        QTest::newRow("manualhppercent as text") << mutated("manualhppercent", "\"5\"") << "manualhppercent";
        // A real text input insists on the decimal point, 250.0, whereas a percentage such as
        // stat2CDpercent takes a bare 5.
        QTest::newRow("250 for a real") << mutated("manualchargedatk", "250") << "manualchargedatk";
    }
    void refusalChangesNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, failKey);

        const MyHomePageState base;
        MyHomePageState s = base;
        int theme = -1;
        const SetBuildResult result = setbuild(s, text, theme);

        QVERIFY(!result.ok);
        QVERIFY(!result.message.isEmpty());
        // Names the first key refused in reading order, or is empty when the text failed as a
        // whole.
        QCOMPARE(result.key, failKey);
        // The setting is named as the player knows it, never by the record's key.
        if (!failKey.isEmpty() && recordValueRule(failKey))
            QVERIFY2(result.message.contains(problemText({QStringLiteral("%1"), {recordKeyName(failKey)}}, {})),
                     qPrintable(result.message));
        QCOMPARE(theme, -1);
        // Joined into one string so that a failure prints the fields that changed.
        QCOMPARE(stateDifferences(base, s).join(u' '), QString());
    }

    // Optional keys that are absent or null keep the field and its text.
    void optionalKeysAbsentKeepTheirValues_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("all absent") << "absent";
        QTest::newRow("all null") << "null";
    }
    void optionalKeysAbsentKeepTheirValues()
    {
        QFETCH(QString, how);
        const MyHomePageState source = changedState();
        ordered_json j = recordOf(source);
        const QStringList order = writtenKeys();
        // From enemylv to the end of the writing order the keys are optional; those before it stay
        // as exported.
        for (qsizetype i = order.indexOf(QStringLiteral("enemylv")); i < order.size(); ++i) {
            if (how == QLatin1String("absent"))
                j.erase(order[i].toStdString());
            else
                j[order[i].toStdString()] = nullptr;
        }

        // Values away from the defaults (kazuhaem starts at 800), so that a reader resetting
        // skipped fields would be caught.
        MyHomePageState base;
        base.kazuhaem = 650;
        base.kazuhaemcontroller = QStringLiteral("650");
        base.manualchargedatk = 1.5;
        base.manualchargedatkcontroller = QStringLiteral("1.5");
        base.monaqOn = true;
        MyHomePageState s = base;
        const SetBuildResult result = setbuild(s, textOf(j), [](int) {});
        QVERIFY2(result.ok, qPrintable(result.message));
        // Stopping at enemylv takes the required keys from the source and leaves the optional ones
        // as base has them.
        const MyHomePageState expected = appliedUpTo(base, source, QStringLiteral("enemylv"));
        QCOMPARE(describe(changedFields(expected, s)), QString());
        QCOMPARE(s.kazuhaemcontroller, QStringLiteral("650"));
    }

    // One absent text input is skipped; the keys after it are still read.
    void absentTextInputIsSkipped()
    {
        const MyHomePageState source = changedState();
        ordered_json j = recordOf(source);
        j.erase("kazuhaem");
        MyHomePageState s;
        QVERIFY(setbuild(s, textOf(j), [](int) {}).ok);
        // 800 is the default of a fresh state, not the value in the source.
        QCOMPARE(s.kazuhaem, 800);
        QCOMPARE(s.kazuhaemcontroller, QStringLiteral("800"));
        QCOMPARE(s.superconductOn, true);
        QCOMPARE(s.manualelementalburst, source.manualelementalburst);
    }

    // Each row changes one key of the default record. The result is exported again, so `stored`
    // shows the kind too: 5 comes back from a real field as 5.0. An empty controlText means the
    // text control is not checked.
    void valuesAndTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("stored"); // the field's value as JSON
        QTest::addColumn<QString>("controlText");

        QTest::newRow("integer percent") << "stat2CDpercent" << "5" << "5.0" << "";
        QTest::newRow("decimal percent") << "stat2CDpercent" << "5.8" << "5.8" << "";
        QTest::newRow("kazuhaem") << "kazuhaem" << "650" << "650" << "650";
        QTest::newRow("multiplier") << "manualchargedatk" << "250.0" << "250.0" << "250.0";
        QTest::newRow("four-digit amount") << "manualatk" << "9999" << "9999" << "9999";
        QTest::newRow("custom weapon") << "weapon" << "\"bow\"" << "\"bow\"" << "";
        // Turning on this switch must not turn on dendro2On as well; the last line of the test
        // checks that for all rows.
        QTest::newRow("pairing not applied") << "dendro2p1On" << "true" << "true" << "";
        // The last values the reader accepts before the refusals above.
        QTest::newRow("star 4") << "gstar" << "4" << "4" << "";
        QTest::newRow("talent level 15") << "eburstlv" << "15" << "15" << "";
        QTest::newRow("largest sub stat") << "stat1EM" << "138" << "138" << "";
        // Zero is a value like the others: its control shows "0", not an empty text.
        QTest::newRow("nought") << "manualatk" << "0" << "0" << "0";
        QTest::newRow("enemy type 113") << "enemytype" << "113" << "113" << "";
        QTest::newRow("buff level 13") << "bennetqlv" << "13" << "13" << "";
        QTest::newRow("party of 4") << "yunjinpartynum" << "4" << "4" << "";
    }
    void valuesAndTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, json);
        QFETCH(QString, stored);
        QFETCH(QString, controlText);
        ordered_json j = recordOf(MyHomePageState{});
        j[key.toStdString()] = ordered_json::parse(json.toStdString());
        MyHomePageState s;
        QVERIFY(setbuild(s, textOf(j), [](int) {}).ok);
        ordered_json out = recordOf(s);
        QCOMPARE(QString::fromStdString(out[key.toStdString()].dump()), stored);
        if (!controlText.isEmpty())
            QCOMPARE(*getField<QString>(s, key + "controller"), controlText);
        QVERIFY(!s.dendro2On);
    }

    void customCharacterTakesItsTheme()
    {
        ordered_json j = recordOf(MyHomePageState{});
        j["character"] = "diy";
        MyHomePageState s;
        int theme = -1;
        QVERIFY(setbuild(s, textOf(j), theme).ok);
        // Stated as a number, so the test does not lean on themeForCharacter as roundTrip does.
        QCOMPARE(theme, 17);
        QCOMPARE(s.currentcharacter, QStringLiteral("diy"));
        QVERIFY(s.manualset);
    }

    void fourSwitchesCountFour()
    {
        MyHomePageState s;
        // Starts wrong on purpose: adding the four switches to the old counter would give 7
        // instead of 4.
        s.stat1count = 3;
        ordered_json j = recordOf(MyHomePageState{});
        for (const char *k : {"stat1atkpercentOn", "stat1hppercentOn", "stat1EMOn", "stat1defOn"})
            j[k] = true;
        s.stat2count = 4; // nothing on in the record
        QVERIFY(setbuild(s, textOf(j), [](int) {}).ok);
        QCOMPARE(s.stat1count, 4);
        QCOMPARE(s.stat2count, 0);
        // A fifth is more than the editor lets on.
        j["stat1atkOn"] = true;
        MyHomePageState t;
        // The refusal names stat1defOn, not the switch just added, because reading order decides
        // which one is the fifth.
        QCOMPARE(setbuild(t, textOf(j), [](int) {}).key, QStringLiteral("stat1defOn"));
        // The four switches accepted before the refusal leave no trace in the counter.
        QCOMPARE(t.stat1count, 0);
    }
};

LUMIVANE_TEST(BuildRecordReaderTest)
#include "buildrecordreader_test.moc"
