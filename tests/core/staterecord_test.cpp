/*
 * Pins the state record and the registry that reaches its members by name. The first tests read a
 * freshly built record and compare its defaults and built-in tables with known values. The later
 * ones go through findField, getField and setField, and check the kind of a field, the refusal of
 * bad names and kinds, and the order of the field list. Damage triples have a lookup of their own,
 * apart from the scalar fields. Tests that write build their own record, so no state passes
 * between them.
 */
#include "core/lookup.h"
#include "core/state/fieldregistry.h"
#include "core/state/state.h"
#include "testregistry.h"
#include "testutil.h"

#include <QTest>
#include <QVariant>

namespace {
// The visitor wraps the alternative the variant holds, so an int becomes an int QVariant and a
// double a double one. The defaults test relies on this when it compares types.
QVariant toVariant(const FieldValue &v)
{
    return std::visit([](const auto &x) { return QVariant::fromValue(x); }, v);
}

// One accessor over the int and real main-stat tables, by field name.
std::optional<double> mainStat(const QString &table, int rarity, int level)
{
    // The tables are members of the record, so a fresh one is enough to read them.
    const MyHomePageState s;
    // Turns an optional int into an optional double and keeps "no entry" as it is, so that a
    // missing row does not become 0.
    auto widen = [](auto v) -> std::optional<double> {
        if (!v)
            return std::nullopt;
        return double(*v);
    };
    if (table == u"a1hptable")
        return widen(lookup(s.a1hptable, rarity, level));
    if (table == u"a3EMtable")
        return widen(lookup(s.a3EMtable, rarity, level));
    if (table == u"a3atkpercenttable")
        return lookup(s.a3atkpercenttable, rarity, level);
    if (table == u"a4elementalDMGpercenttable")
        return lookup(s.a4elementalDMGpercenttable, rarity, level);
    if (table == u"a4PhysicalDMGpercenttable")
        return lookup(s.a4PhysicalDMGpercenttable, rarity, level);
    if (table == u"a5CDtable")
        return lookup(s.a5CDtable, rarity, level);
    if (table == u"a5HBtable")
        return lookup(s.a5HBtable, rarity, level);
    // A misspelt table name stops the whole run. Returning an empty optional instead would let a
    // row that expects a missing entry pass for the wrong reason.
    qFatal("unknown table");
}
} // namespace

class StateRecordTest : public QObject {
    Q_OBJECT
private slots:
    void defaults_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // One string serves as both row name and field name, so a failure report names the field.
        // The C++ type of the second argument counts: 0 expects an int field, 0.0 a real one and
        // false a flag.
        auto row = [](const char *name, QVariant v) { QTest::newRow(name) << QString::fromLatin1(name) << v; };
        row("serverversion", QStringLiteral("2.1"));
        row("currentcharacter", QStringLiteral("ganyu"));
        row("lastcharacter", QString());
        row("weapon", QStringLiteral("amos"));
        row("artifactBselect", QStringLiteral("blizzard"));
        row("blizzard2pc", true);
        row("blizzard4pc", true);
        row("blizzardfrozen", true);
        row("witch2pc", false);
        row("deepwood4On", false);
        row("witch4pcstack", 0);
        row("pale4pcstack", 2);
        row("glideddream4pccount", 1);
        row("namisenstack", 4);
        row("grimheartstack", 1);
        row("sesshousakuralv", 1);
        // Names do not tell the kind: this percentage is an int, while the next one is a real.
        row("conquerorofevildmgpercent", 25);
        row("adaptwitheasedmgpercent", 1.0);
        row("amospassive2On", true);
        row("hunterpassiveOn", true);
        row("brokenpinespassive2On", true);
        row("hamayumifullenergyOn", true);
        row("deathmatchpassive1On", false);
        row("serpentstack", 5);
        row("widsithbuff", 1);
        row("artifact3mainstatcat", 2);
        row("artifact4mainstatcat", 8);
        row("artifact5mainstatcat", 6);
        row("cstar", 5);
        row("glv", 20);
        row("stat3EM", 0);
        row("stat3CDpercent", 0.0);
        row("baseCR", 5.0);
        row("baseCD", 50.0);
        row("allCD", 0.0);
        // The two names differ by one letter but are separate fields, one real and one int.
        row("enemyGeores", 10.0);
        row("enemyGeoresv", 10);
        row("icetideresdecreasepercent", 0);
        row("raidenelv", 9);
        row("yunjinpartynum", 3);
        row("kujobasicatkcontroller", QStringLiteral("869"));
        row("manualresdebuffcontroller", QStringLiteral("0"));
        // The number and the text of its control are two fields. Both defaults are listed because
        // neither lookup shows the other's value.
        row("manualelementalburst", 500.0);
        row("manualelementalburstcontroller", QStringLiteral("500"));
        row("uidcontroller", QString());
        row("damagebarscale", 10);
        row("statbarscale", 10);
    }
    void defaults()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        const MyHomePageState s;
        const auto value = getField(s, field);
        // Ends the test with the field's name before the empty optional could be dereferenced
        // below.
        QVERIFY2(value, qPrintable(field));
        const QVariant actual = toVariant(*value);
        // QVariant treats an int 5 and a real 5.0 as equal, so the comparison of values alone
        // would not notice a changed type.
        QCOMPARE(actual.metaType(), expected.metaType()); // int stays int, real stays real
        QCOMPARE(actual, expected);
    }

    void nonScalarDefaults()
    {
        const MyHomePageState s;
        // These members are not scalars the registry can return, so they are read directly and
        // compared with a value-initialised triple.
        QCOMPARE(s.ganyucaimdmg, DamageTriple{});
        QCOMPARE(s.dragonspine, DamageTriple{});
        QVERIFY(!s.uiddata);
        for (const QString &slot : s.uidcharacters)
            QVERIFY(slot.isEmpty());
        // A fresh record already carries the default weapon's rows.
        QCOMPARE(lookup(s.weaponatktable, 90), std::optional<int>(608));
        // The keys are weapon levels: 80 finds its own row here, just as 90 does in the attack
        // table above.
        QCOMPARE(lookup(s.weaponatkpercenttable, 80), std::optional<double>(45.3));
        // The default weapon fills the attack tables only. The critical rate and Pyro bonus tables
        // must start empty, or a fresh record would carry bonuses from no weapon.
        QVERIFY(s.weaponCRtable.empty());
        QVERIFY(s.levelPyroDMGpercenttable.empty());
    }

    void mainStatTables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rarity");
        QTest::addColumn<int>("level");
        // The optional lets one column hold both a value and "no entry". Integer tables are
        // expected as reals too, such as 4780.0, because mainStat widens them.
        QTest::addColumn<std::optional<double>>("expected");
        QTest::newRow("4-star circlet CD at 16") << "a5CDtable" << 4 << 16 << std::optional(46.4);
        // Four-star values stop growing at 16, so level 20 repeats 46.4 while the five-star row
        // goes on to 62.2.
        QTest::newRow("4-star circlet CD at 20 = 16") << "a5CDtable" << 4 << 20 << std::optional(46.4);
        QTest::newRow("5-star circlet CD") << "a5CDtable" << 5 << 20 << std::optional(62.2);
        QTest::newRow("5-star sands ATK%") << "a3atkpercenttable" << 5 << 20 << std::optional(46.6);
        QTest::newRow("5-star goblet elemental") << "a4elementalDMGpercenttable" << 5 << 20 << std::optional(46.6);
        QTest::newRow("goblet physical at 8") << "a4PhysicalDMGpercenttable" << 5 << 8 << std::optional(28.6);
        QTest::newRow("flower HP") << "a1hptable" << 5 << 20 << std::optional(4780.0);
        QTest::newRow("4-star flower HP at 1") << "a1hptable" << 4 << 1 << std::optional(828.0);
        QTest::newRow("sands EM at 12") << "a3EMtable" << 4 << 12 << std::optional(111.0);
        QTest::newRow("healing 5-star") << "a5HBtable" << 5 << 20 << std::optional(35.9);
        // Level 7 has no row of its own. The lookup must report that rather than take a
        // neighbouring level or work out a value between them.
        QTest::newRow("level 7 missing") << "a5CDtable" << 5 << 7 << std::optional<double>();
        // The rarity is the outer key, and an absent one must give an empty result even for a
        // level the other rarities have.
        QTest::newRow("3-star missing") << "a1hptable" << 3 << 20 << std::optional<double>();
    }
    void mainStatTables()
    {
        QFETCH(QString, table);
        QFETCH(int, rarity);
        QFETCH(int, level);
        QFETCH(std::optional<double>, expected);
        QCOMPARE(mainStat(table, rarity, level), expected);
    }

    void levelTables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("key");
        QTest::addColumn<std::optional<double>>("expected");
        QTest::newRow("reaction 1") << "reaction" << 1 << std::optional(8.0);
        QTest::newRow("reaction 80") << "reaction" << 80 << std::optional(538.0);
        QTest::newRow("reaction 90") << "reaction" << 90 << std::optional(723.0);
        // 0 and 91 lie just outside the reaction levels, so these rows catch a lookup that clamps
        // to 1 or 90.
        QTest::newRow("reaction 0") << "reaction" << 0 << std::optional<double>();
        QTest::newRow("reaction 91") << "reaction" << 91 << std::optional<double>();
        QTest::newRow("shenhe Q 10") << "shenheq" << 10 << std::optional(15.0);
        // Levels 10 and 15 both hold 15.0, which checks the plateau. Level 16 is past the end and
        // must be empty, not 15.0 again.
        QTest::newRow("shenhe Q 15") << "shenheq" << 15 << std::optional(15.0);
        QTest::newRow("shenhe Q 16") << "shenheq" << 16 << std::optional<double>();
        QTest::newRow("raiden E 1") << "raidene" << 1 << std::optional(0.22);
        QTest::newRow("kujo E 15") << "kujoe" << 15 << std::optional(102.03);
        QTest::newRow("bennett Q 8") << "bennetq" << 8 << std::optional(89.6);
        QTest::newRow("yunjin party 4") << "yunjinparty" << 4 << std::optional(11.5);
        QTest::newRow("yunjin party 5") << "yunjinparty" << 5 << std::optional<double>();
        QTest::newRow("weapon ATK 85") << "weaponatk" << 85 << std::optional(586.0);
        // The weapon table has rows only at certain levels: 85 gives 586, but 83 must not fall
        // back to 80 or 85.
        QTest::newRow("weapon ATK 83") << "weaponatk" << 83 << std::optional<double>();
    }
    void levelTables()
    {
        QFETCH(QString, table);
        QFETCH(int, key);
        QFETCH(std::optional<double>, expected);
        const MyHomePageState s;
        // A table name used in a data row needs its own branch below. Without one this stays
        // empty, which only a row expecting a value would notice. Integer results widen to double
        // on assignment.
        std::optional<double> actual;
        if (table == u"reaction")
            actual = lookup(s.reactionleveltable, key);
        else if (table == u"shenheq")
            actual = lookup(s.shenheqtable, key);
        else if (table == u"raidene")
            actual = lookup(s.raidenetable, key);
        else if (table == u"kujoe")
            actual = lookup(s.kujoetable, key);
        else if (table == u"bennetq")
            actual = lookup(s.bennetqtable, key);
        else if (table == u"yunjinparty")
            actual = lookup(s.yunjinpartytable, key);
        else if (table == u"weaponatk")
            actual = lookup(s.weaponatktable, key);
        QCOMPARE(actual, expected);
    }

    void ascensionTable()
    {
        const MyHomePageState s;
        // The first key is the character and the second the level. A level without a row, such as
        // 85, and a character without rows, such as hutao, both give an empty result.
        QCOMPARE(lookup(s.ascensionemtable, QStringLiteral("xiangling"), 90), std::optional(96));
        QCOMPARE(lookup(s.ascensionemtable, QStringLiteral("xiangling"), 50), std::optional(24));
        QCOMPARE(lookup(s.ascensionemtable, QStringLiteral("xiangling"), 85), std::optional<int>());
        QCOMPARE(lookup(s.ascensionemtable, QStringLiteral("hutao"), 90), std::optional<int>());
    }

    void registryKinds_data()
    {
        QTest::addColumn<QString>("field");
        // The enum travels through the data table as an int, which is why the check casts the
        // registry's kind before comparing.
        QTest::addColumn<int>("kind");
        QTest::newRow("flag") << "spoilermode" << int(FieldKind::Bool);
        QTest::newRow("sub-stat flag") << "stat4CRpercentOn" << int(FieldKind::Bool);
        QTest::newRow("integer") << "level" << int(FieldKind::Int);
        // Sub stats do not share one kind: this one is an int, although stat3CDpercent is a real
        // by default.
        QTest::newRow("integer sub stat") << "stat2hp" << int(FieldKind::Int);
        QTest::newRow("real") << "allCD" << int(FieldKind::Double);
        QTest::newRow("multiplier") << "ganyucaimdmgpercent" << int(FieldKind::Double);
        QTest::newRow("text") << "currentcharacter" << int(FieldKind::Text);
        QTest::newRow("text control") << "kazuhaemcontroller" << int(FieldKind::Text);
    }
    void registryKinds()
    {
        QFETCH(QString, field);
        QFETCH(int, kind);
        const auto ref = findField(field);
        QVERIFY(ref);
        QCOMPARE(ref->name, QStringView(field));
        QCOMPARE(int(ref->kind), kind);
    }

    void registryUnknownNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("misspelt") << "levell";
        QTest::newRow("case differs") << "Level";
        // The parts of a triple are not fields of the registry. They are reached through
        // findTriple and its member pointer.
        QTest::newRow("triple part") << "ganyucaimdmgnc";
        // A member of the record is not automatically a registered field: the table exists, but it
        // is not one of the scalar kinds.
        QTest::newRow("table") << "a5CDtable";
        QTest::newRow("empty") << "";
    }
    void registryUnknownNames()
    {
        QFETCH(QString, name);
        MyHomePageState s;
        QVERIFY(!findField(name));
        QVERIFY(!getField(s, name));
        // An unknown name is reported as such by both forms of setField, the one taking a
        // FieldValue and the one with the type spelled out. Callers can thus tell it from a known
        // field given the wrong kind.
        QCOMPARE(setField(s, name, FieldValue(1)), FieldResult::UnknownField);
        QCOMPARE(setField<int>(s, name, 1), FieldResult::UnknownField);
    }

    void registryRefusesWrongKind()
    {
        MyHomePageState s;
        // No conversion is attempted, even where it would lose nothing: 90.0 is refused for an int
        // field, 150 for a real one and 1 for a flag.
        QCOMPARE(setField<double>(s, u"level", 90.0), FieldResult::WrongKind);
        QCOMPARE(setField(s, u"manualnormalatk", FieldValue(150)), FieldResult::WrongKind);
        QCOMPARE(setField(s, u"bennetqOn", FieldValue(QStringLiteral("true"))), FieldResult::WrongKind);
        QCOMPARE(setField<int>(s, u"undividedheartOn", 1), FieldResult::WrongKind);
        // The members still hold their defaults, which shows that a refused write left them
        // untouched rather than storing first and reporting afterwards.
        QCOMPARE(s.level, 80);
        QCOMPARE(s.manualnormalatk, 100.0);
        QCOMPARE(s.bennetqOn, false);
        QCOMPARE(s.undividedheartOn, false);
        // A typed read of the wrong kind gives an empty optional, the same answer as for an
        // unknown name.
        QCOMPARE(getField<int>(s, u"allCD"), std::optional<int>());
        QCOMPARE(getField<bool>(s, u"level"), std::optional<bool>());
    }

    void registryWritesTheMember()
    {
        MyHomePageState s;
        // The writes alternate between the typed form and the FieldValue form, since both must end
        // in the same member.
        QCOMPARE(setField<int>(s, u"level", 90), FieldResult::Ok);
        QCOMPARE(setField(s, u"manualnormalatk", FieldValue(150.0)), FieldResult::Ok);
        QCOMPARE(setField<bool>(s, u"stat5CDpercentOn", true), FieldResult::Ok);
        QCOMPARE(setField<QString>(s, u"shenheatkcontroller", QStringLiteral("3000")), FieldResult::Ok);
        // Reading the members directly catches a registry row whose name is paired with the wrong
        // member. Reading back through the registry would use the same wrong pairing twice and
        // look correct.
        QCOMPARE(s.level, 90);
        QCOMPARE(s.manualnormalatk, 150.0);
        QVERIFY(s.stat5CDpercentOn);
        QCOMPARE(s.shenheatkcontroller, QStringLiteral("3000"));
        QCOMPARE(s.shenheatk, 2700); // the control's text and its number are kept apart
        QCOMPARE(getField<int>(s, u"level"), std::optional(90));
    }

    void registryOrder()
    {
        // The list has a fixed order, and its two ends are pinned because a field added before the
        // first or after the last would move them.
        const auto fields = allFields();
        QCOMPARE(fields.front().name, u"manualset");
        QCOMPARE(fields.back().name, u"statbarscale");
        // A linear search by name is enough here. It returns a signed position, with -1 for a name
        // that is not in the list.
        auto indexOf = [&](QStringView name) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].name == name)
                    return qsizetype(i);
            }
            return qsizetype(-1);
        };
        // A sub stat's flag follows its value, and the groups keep their order.
        QCOMPARE(indexOf(u"stat3CRpercentOn"), indexOf(u"stat3CRpercent") + 1);
        // These checks ask only which field comes first, so new fields may be added between them.
        // The checks with + 1 require direct neighbours.
        QVERIFY(indexOf(u"level") < indexOf(u"weapon"));
        QVERIFY(indexOf(u"weapon") < indexOf(u"fstar"));
        QVERIFY(indexOf(u"clv") < indexOf(u"enemylv"));
        QCOMPARE(indexOf(u"deepwood4On"), indexOf(u"deepwood2pc") + 1);
        QVERIFY(indexOf(u"lowhpOn") < indexOf(u"vsetOn"));
    }

    void triples()
    {
        MyHomePageState s;
        // The lookup returns a pointer to member, not a pointer into a record. It is applied to s
        // below, so the same result would work with another record.
        const auto t = findTriple(u"ganyucaimdmg");
        QVERIFY(t);
        (s.*(t->member)).exp = 12.5;
        QCOMPARE(s.ganyucaimdmg.exp, 12.5);
        QVERIFY(findTriple(u"dragonspineice"));
        // The name starts with that of a triple but belongs to a real field, the multiplier.
        // Matching by prefix would return the wrong thing.
        QVERIFY(!findTriple(u"ganyucaimdmgpercent"));
        QCOMPARE(allTriples().front().name, u"hit1dmg");
        QCOMPARE(allTriples().back().name, u"blackwingdmg");
    }
};

LUMIVANE_TEST(StateRecordTest)
#include "staterecord_test.moc"
