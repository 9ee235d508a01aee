/*
 * Checks that weaponstatcontrol replaces what the previous weapon left in a MyHomePageState. The
 * tests start from a fresh or deliberately dirtied state, call the function with an id, then read
 * back the attack table, the sub-stat tables, the stat fields and the passive flags. The helpers
 * read tables by name, count the filled ones and switch flags through weaponFlagRules. The last
 * tests turn to the data behind the call: the key for a level, the rows of a default state and the
 * growth of the rows in weaponDataTable.
 */
#include "core/data/weaponflags.h"
#include "core/data/weapons.h"
#include "core/state/state.h"
#include "core/weapon/weaponstatcontrol.h"
#include "testregistry.h"

#include <QtTest>
#include <cmath>

namespace {

// The sub-stat tables a weapon can fill, by name.
std::optional<double> subStatAt(const MyHomePageState &s, const QString &table, int lv)
{
    // Generic because the tables need not share a value type; the cast brings them to one double.
    // It uses find, as operator[] cannot be called on a const map.
    const auto at = [lv](const auto &t) -> std::optional<double> {
        const auto it = t.find(lv);
        if (it == t.end())
            return std::nullopt;
        return double(it->second);
    };
    if (table == "atk%") return at(s.weaponatkpercenttable);
    if (table == "def%") return at(s.weapondefpercenttable);
    if (table == "er%") return at(s.weaponERpercenttable);
    if (table == "hp%") return at(s.weaponHPpercenttable);
    if (table == "cr") return at(s.weaponCRtable);
    if (table == "cd") return at(s.weaponCDtable);
    if (table == "em") return at(s.weaponEMtable);
    if (table == "phys%") return at(s.weaponPhysicalDMGpercenttable);
    // An unknown name ends here like a missing level, so a misspelt table in a test row fails
    // against its expected number.
    return std::nullopt;
}

// Paired with subStatAt, a count of 1 shows that no other of these fourteen tables is filled. A
// fresh state already holds the atk% row of amos, so choosing deathmatch without clearing it would
// give 2. The Dendro table is not counted, so the entry that customAndUnknownIds plants there does
// not disturb its expected 0.
int filledSubStatTables(const MyHomePageState &s)
{
    int n = 0;
    for (bool empty : {s.weaponatkpercenttable.empty(), s.weapondefpercenttable.empty(),
                       s.weaponERpercenttable.empty(), s.weaponHPpercenttable.empty(), s.weaponCRtable.empty(),
                       s.weaponCDtable.empty(), s.weaponEMtable.empty(), s.weaponPhysicalDMGpercenttable.empty(),
                       s.weaponPyroDMGpercenttable.empty(), s.weaponHydroDMGpercenttable.empty(),
                       s.weaponCryoDMGpercenttable.empty(), s.weaponElectroDMGpercenttable.empty(),
                       s.weaponAnemoDMGpercenttable.empty(), s.weaponGeoDMGpercenttable.empty()})
        n += empty ? 0 : 1;
    return n;
}

// Writes through the member pointer of each rule, so a flag without a rule keeps its value. True
// plants stale flags for the next call to clear.
void setAllPassiveFlags(MyHomePageState &s, bool on)
{
    for (const WeaponFlagRule &rule : weaponFlagRules())
        s.*rule.flag = on;
}

} // namespace

class WeaponStatControlTest : public QObject {
    Q_OBJECT

private slots:
    // Levels must be among the nineteen keys, because statWeapon reads the attack with at(), which
    // throws for a missing one.
    void statWeapon_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("lv");
        QTest::addColumn<int>("atk");
        QTest::addColumn<QString>("table");
        QTest::addColumn<double>("sub");
        QTest::newRow("amos 1") << "amos" << 1 << 46 << "atk%" << 10.8;
        QTest::newRow("amos 90") << "amos" << 90 << 608 << "atk%" << 49.6;
        QTest::newRow("deathmatch 1") << "deathmatch" << 1 << 41 << "cr" << 9.0;
        QTest::newRow("deathmatch 5") << "deathmatch" << 5 << 54 << "cr" << 9.3;
        // Near twins, to catch mixed-up rows: at 75 prototypecrescent and rust share attack 431
        // but differ in atk%, 35.7 against 35.9; at 55 they share 28.6 but differ in attack, 306
        // against 309.
        QTest::newRow("prototypecrescent 75") << "prototypecrescent" << 75 << 431 << "atk%" << 35.7;
        QTest::newRow("rust 75") << "rust" << 75 << 431 << "atk%" << 35.9;
        QTest::newRow("prototypecrescent 55") << "prototypecrescent" << 55 << 306 << "atk%" << 28.6;
        QTest::newRow("rust 55") << "rust" << 55 << 309 << "atk%" << 28.6;
        QTest::newRow("thestringless 90") << "thestringless" << 90 << 510 << "em" << 165.0;
        QTest::newRow("dragonsbane 20") << "dragonsbane" << 20 << 99 << "em" << 85.0;
        QTest::newRow("brokenpines 90") << "brokenpines" << 90 << 741 << "phys%" << 20.7;
        QTest::newRow("whiteblind 90") << "whiteblind" << 90 << 510 << "def%" << 51.7;
        QTest::newRow("blacktassel 80") << "blacktassel" << 80 << 314 << "hp%" << 42.8;
        QTest::newRow("redhorn 90") << "redhorn" << 90 << 542 << "cd" << 88.2;
        QTest::newRow("blackclifflongsword 90") << "blackclifflongsword" << 90 << 565 << "cd" << 36.8;
        QTest::newRow("favoniuswarbow 90") << "favoniuswarbow" << 90 << 454 << "er%" << 61.3;
    }

    void statWeapon()
    {
        QFETCH(QString, id);
        QFETCH(int, lv);
        QFETCH(int, atk);
        QFETCH(QString, table);
        QFETCH(double, sub);

        MyHomePageState s;
        // Non-zero start values, so the zeros expected below prove a reset and not an untouched
        // default.
        s.weaponCR = 12.0;
        s.weaponEM = 40;
        weaponstatcontrol(s, id);
        QCOMPARE(s.weapon, id);
        QCOMPARE(s.weaponatktable.size(), std::size_t(19));
        QCOMPARE(s.weaponatktable.at(lv), atk);
        QCOMPARE(subStatAt(s, table, lv), std::optional<double>(sub));
        QCOMPARE(filledSubStatTables(s), 1);
        // Stat fields wait for the build pass to read the new tables.
        QCOMPARE(s.weaponCR, 0.0);
        QCOMPARE(s.weaponEM, 0);
        // Only the nineteen slider levels have entries.
        QVERIFY(!subStatAt(s, table, 84).has_value());
    }

    void customAndUnknownIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("bow") << "bow";
        QTest::newRow("catalyst") << "catalyst";
        QTest::newRow("unknown") << "excalibur";
        QTest::newRow("empty") << "";
        QTest::newRow("wrong case") << "Amos";
    }

    void customAndUnknownIds()
    {
        QFETCH(QString, id);
        MyHomePageState s;
        // Applies another weapon and then sets flags and stat fields by hand, so the zeros
        // expected later have something to overwrite.
        weaponstatcontrol(s, u"dragonspine");
        setAllPassiveFlags(s, true);
        s.weaponHPpercent = s.weaponHPpercentstat = s.weaponatkpercent = s.weaponatkpercentstat = 1.0;
        s.weapondefpercent = s.weapondefpercentstat = s.weaponERpercent = s.weaponCD = 1.0;
        s.weaponPhysicalDMGpercent = s.weaponPyroDMGpercent = s.weaponHydroDMGpercent = 1.0;
        s.weaponCryoDMGpercent = s.weaponElectroDMGpercent = s.weaponAnemoDMGpercent = s.weaponGeoDMGpercent = 1.0;
        s.weaponCR = 1.0;
        s.weaponEM = 1;
        // Markers for what the call must leave alone: 400, 3.0 and the single entry for level 90
        // have to come back unchanged.
        s.weaponatk = 400;
        s.weaponDendroDMGpercent = 3.0;
        s.weaponDendroDMGpercenttable = {{90, 3.0}};

        weaponstatcontrol(s, id);

        QCOMPARE(s.weapon, id);
        QCOMPARE(s.weaponatktable.size(), std::size_t(19));
        // The table keeps its nineteen levels with 0 in each, so at() still works for an id
        // without stats; an empty table would throw here.
        for (int lv : WeaponLevelKeys)
            QCOMPARE(s.weaponatktable.at(lv), 0);
        QCOMPARE(filledSubStatTables(s), 0);
        for (double v : {s.weaponHPpercent, s.weaponHPpercentstat, s.weaponatkpercent, s.weaponatkpercentstat,
                         s.weapondefpercent, s.weapondefpercentstat, s.weaponERpercent, s.weaponCD,
                         s.weaponPhysicalDMGpercent, s.weaponPyroDMGpercent, s.weaponHydroDMGpercent,
                         s.weaponCryoDMGpercent, s.weaponElectroDMGpercent, s.weaponAnemoDMGpercent,
                         s.weaponGeoDMGpercent, s.weaponCR})
            QCOMPARE(v, 0.0);
        QCOMPARE(s.weaponEM, 0);
        for (const WeaponFlagRule &rule : weaponFlagRules())
            QVERIFY2(!(s.*rule.flag), qPrintable(rule.weaponId.toString()));
        // Untouched: the build pass overwrites weaponatk; no weapon fills Dendro.
        QCOMPARE(s.weaponatk, 400);
        QCOMPARE(s.weaponDendroDMGpercent, 3.0);
        QCOMPARE(s.weaponDendroDMGpercenttable.size(), std::size_t(1));
    }

    // flagsBefore is given to the rule flags before the call. Names in onAfter must match those
    // listed in passiveFlags, since a name missing there is never looked up.
    void passiveFlags_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("flagsBefore");
        QTest::addColumn<QStringList>("onAfter");

        QTest::newRow("amos") << "amos" << false << QStringList{"amos1", "amos2"};
        QTest::newRow("hunter") << "hunter" << false << QStringList{"hunter"};
        // With the flags on beforehand, deathmatch switches its part 1 on and its part 2 off,
        // whereas wolf and brokenpines leave their own part 2 as it was. The two wolf rows show
        // both cases: on stays on, off stays off.
        QTest::newRow("deathmatch resets part 2") << "deathmatch" << true << QStringList{"deathmatch1"};
        QTest::newRow("primordial resets part 2") << "primordialjadewingedspear" << true << QStringList{"primordial1"};
        QTest::newRow("wolf keeps its part 2") << "wolf" << true << QStringList{"wolf2"};
        QTest::newRow("wolf leaves part 2 off") << "wolf" << false << QStringList{};
        QTest::newRow("brokenpines keeps its part 2") << "brokenpines" << true << QStringList{"brokenpines2"};
        QTest::newRow("a weapon without flags clears all") << "homa" << true << QStringList{};
    }

    void passiveFlags()
    {
        QFETCH(QString, id);
        QFETCH(bool, flagsBefore);
        QFETCH(QStringList, onAfter);

        MyHomePageState s;
        setAllPassiveFlags(s, flagsBefore);
        weaponstatcontrol(s, id);

        // Built after the call because the pairs copy the bools. No row expects skywardharp or
        // dragonsbane, so they stand for flags of other weapons that must end up off.
        const QList<std::pair<QString, bool>> flags{
            {"amos1", s.amospassive1On},
            {"amos2", s.amospassive2On},
            {"hunter", s.hunterpassiveOn},
            {"deathmatch1", s.deathmatchpassive1On},
            {"deathmatch2", s.deathmatchpassive2On},
            {"primordial1", s.primordialjadewingedspearpassive1On},
            {"primordial2", s.primordialjadewingedspearpassive2On},
            {"wolf2", s.wolfpassive2On},
            {"brokenpines2", s.brokenpinespassive2On},
            {"skywardharp", s.skywardharppassiveOn},
            {"dragonsbane", s.dragonsbanepassiveOn},
        };
        for (const auto &[name, value] : flags)
            QVERIFY2(value == onAfter.contains(name), qPrintable(name));
    }

    void applyingTwiceEqualsOnce()
    {
        MyHomePageState once;
        weaponstatcontrol(once, u"amos");
        MyHomePageState twice;
        weaponstatcontrol(twice, u"amos");
        weaponstatcontrol(twice, u"amos");
        QCOMPARE(twice.weaponatktable, once.weaponatktable);
        QCOMPARE(twice.weaponatkpercenttable, once.weaponatkpercenttable);
        QCOMPARE(filledSubStatTables(twice), 1);
        QCOMPARE(twice.amospassive1On, true);
        QCOMPARE(twice.amospassive2On, true);
    }

    void reapplyingTheStoredIdItself()
    {
        // A record reader passes the state's own weapon field back in.
        MyHomePageState once;
        weaponstatcontrol(once, u"amos");
        MyHomePageState self;
        self.weapon = QStringLiteral("amos");
        // The id argument may refer to the very text that the call overwrites, so the lookup must
        // not suffer from the assignment to weapon.
        weaponstatcontrol(self, self.weapon);
        QCOMPARE(self.weapon, QStringLiteral("amos"));
        QCOMPARE(self.weaponatktable, once.weaponatktable);
        QCOMPARE(self.weaponatkpercenttable, once.weaponatkpercenttable);
    }

    // A level maps to the largest key not above it, held within 1 to 90: 57 gives 55, -3 rises to
    // 1 and 120 drops to 90.
    void levelKeyForAnyLevel_data()
    {
        QTest::addColumn<int>("lv");
        QTest::addColumn<int>("key");
        QTest::newRow("a key") << 55 << 55;
        QTest::newRow("between keys") << 57 << 55;
        QTest::newRow("just below a key") << 89 << 85;
        QTest::newRow("first") << 1 << 1;
        QTest::newRow("below the table") << -3 << 1;
        QTest::newRow("above the table") << 120 << 90;
    }

    void levelKeyForAnyLevel()
    {
        QFETCH(int, lv);
        QFETCH(int, key);
        QCOMPARE(weaponLevelKeyFor(lv), key);
        // weaponLevelIndex does no rounding: 55 is its own key and has an index, while 57, -3 and
        // 120 differ from their keys and have none.
        QCOMPARE(weaponLevelIndex(lv).has_value(), lv == key);
    }

    // A default state must be usable before weaponstatcontrol has run. If its rows drift from
    // those the call writes for amos, this fails.
    void freshStateHoldsAmosRows()
    {
        const MyHomePageState fresh;
        MyHomePageState applied;
        weaponstatcontrol(applied, u"amos");
        QCOMPARE(fresh.weapon, QStringLiteral("amos"));
        QCOMPARE(fresh.weaponatktable, applied.weaponatktable);
        QCOMPARE(fresh.weaponatkpercenttable, applied.weaponatkpercenttable);
    }

    void everyWeaponHasItsRows()
    {
        // Levels grow with the key for every row: a shifted or mistyped cell breaks it.
        for (const WeaponData &w : weaponDataTable()) {
            // Starts at 1 so that there is a predecessor to compare with. The comparison is
            // strict, so two equal neighbours fail too.
            for (std::size_t i = 1; i < WeaponLevelKeys.size(); ++i) {
                QVERIFY2((*w.baseAtk)[i] > (*w.baseAtk)[i - 1], qPrintable(w.id.toString()));
                QVERIFY2((*w.subStatRow)[i] > (*w.subStatRow)[i - 1], qPrintable(w.id.toString()));
            }
        }
        // sword has no entry, in line with the blank result for bow and catalyst; a row of zeros
        // for it would fail the growth check above.
        QVERIFY(!findWeaponData(u"sword").has_value());
        QCOMPARE(findWeaponData(u"favoniuswarbow")->id.toString(), QStringLiteral("favoniuswarbow"));
    }
};

LUMIVANE_TEST(WeaponStatControlTest)
#include "weaponstatcontrol_test.moc"
