/*
 * Pins the per-level character stats, looked up by table, character key and level. The result is
 * an optional, which keeps a stored zero apart from a missing value. Some tables carry a default
 * for characters without a row, others do not, and the data rows cover both kinds. Two further
 * tests sweep the base-value tables over the whole roster and bound a single value.
 */
#include "core/data/levelstats.h"
#include "core/data/roster.h"
#include "testregistry.h"

#include <QTest>

namespace {
// Lets the data rows refer to a table by a short name. An unknown name gives nullptr, which
// lookup() checks before it dereferences the table.
const LevelStatTable *tableNamed(const QString &name)
{
    // Built on the first call and kept; it holds pointers to the shared tables, not copies.
    static const std::pair<const char *, const LevelStatTable *> tables[] = {
        {"HP", &LevelHPTable},       {"DEF", &LevelDEFTable},
        {"ATK", &LevelATKTable},     {"ER", &BaseERTable},
        {"ATK%", &LevelATKPercentTable}, {"CR", &BaseCRTable},
        {"CD", &BaseCDTable},        {"Hydro", &LevelHydroDMGTable},
        {"Geo", &LevelGeoDMGTable},  {"Dendro", &LevelDendroDMGTable},
    };
    for (const auto &[n, t] : tables) {
        // The whole name has to match, which keeps "ATK" and "ATK%" apart.
        if (name == QLatin1String(n))
            return t;
    }
    return nullptr;
}
} // namespace

class LevelStatsTest : public QObject {
    Q_OBJECT
private slots:
    void lookup_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("value");
        QTest::newRow("ganyu HP 90") << "HP" << "ganyu" << 90 << true << 9797.0;
        QTest::newRow("hutao ATK 90") << "ATK" << "hutao" << 90 << true << 106.0;
        QTest::newRow("yoimiya ATK 10") << "ATK" << "yoimiya" << 10 << true << 65.0;
        // Equal values at neighbouring levels are intended: 57 at levels 1 and 10, then 149 at 20
        // and 30.
        QTest::newRow("zhongli DEF 1") << "DEF" << "zhongli" << 1 << true << 57.0;
        QTest::newRow("zhongli DEF 10") << "DEF" << "zhongli" << 10 << true << 57.0;
        QTest::newRow("zhongli DEF 20") << "DEF" << "zhongli" << 20 << true << 149.0;
        QTest::newRow("zhongli DEF 30") << "DEF" << "zhongli" << 30 << true << 149.0;
        // A stored zero counts as found, unlike a missing row in a table without a default.
        QTest::newRow("diy HP 90") << "HP" << "diy" << 90 << true << 0.0;
        QTest::newRow("diy ATK 1") << "ATK" << "diy" << 1 << true << 0.0;
        QTest::newRow("ganyu CD 80") << "CD" << "ganyu" << 80 << true << 78.8;
        // No row for this character, so the table's default of 5.0 is returned.
        QTest::newRow("ganyu CR 80 default") << "CR" << "ganyu" << 80 << true << 5.0;
        QTest::newRow("yelan CR 90") << "CR" << "yelan" << 90 << true << 24.2;
        QTest::newRow("raiden ER 90") << "ER" << "raiden" << 90 << true << 132.0;
        QTest::newRow("ganyu ER default") << "ER" << "ganyu" << 90 << true << 100.0;
        QTest::newRow("xingqiu ATK% 60") << "ATK%" << "xingqiu" << 60 << true << 12.0;
        QTest::newRow("hutao ATK% default") << "ATK%" << "hutao" << 60 << true << 0.0;
        QTest::newRow("kokomi Hydro 90") << "Hydro" << "kokomi" << 90 << true << 28.8;
        QTest::newRow("zhongli Geo 50") << "Geo" << "zhongli" << 50 << true << 7.2;
        QTest::newRow("tighnari Dendro 80") << "Dendro" << "tighnari" << 80 << true << 21.6;
        QTest::newRow("yelan Dendro default") << "Dendro" << "yelan" << 80 << true << 0.0;
        // A row without the level has no value; a table's default stands for a
        // missing row whatever the level.
        QTest::newRow("ganyu HP 55") << "HP" << "ganyu" << 55 << false << 0.0;
        QTest::newRow("ganyu HP 0") << "HP" << "ganyu" << 0 << false << 0.0;
        // This character has a row in the table, so the default does not step in for a level the
        // row lacks; compare the next row, where the character has none and 5.0 comes back even
        // for level 55.
        QTest::newRow("yoimiya CR 91") << "CR" << "yoimiya" << 91 << false << 0.0;
        QTest::newRow("ganyu CR 55 default") << "CR" << "ganyu" << 55 << true << 5.0;
        // The HP table has no default, so an unknown character yields nothing, while the CD table
        // answers 50.0 for the same key.
        QTest::newRow("unknown HP") << "HP" << "paimon" << 90 << false << 0.0;
        QTest::newRow("unknown CD default") << "CD" << "paimon" << 90 << true << 50.0;
    }
    void lookup()
    {
        QFETCH(QString, table);
        QFETCH(QString, character);
        QFETCH(int, level);
        QFETCH(bool, found);
        QFETCH(double, value);
        const LevelStatTable *t = tableNamed(table);
        QVERIFY(t);
        const auto got = levelStat(*t, character, level);
        // Presence is compared first, so the value is dereferenced only once it is known to exist.
        QCOMPARE(got.has_value(), found);
        if (found)
            QCOMPARE(*got, value);
    }

    // The stat pass reads the three base-value tables for every character.
    void everyCharacterHasBaseValues()
    {
        for (const RosterEntry &entry : CharacterRoster) {
            // The optional is tested for presence, not for its number, so a stored 0.0 passes. A
            // missing breakpoint fails and names the character.
            for (const LevelStatTable *t : {&LevelHPTable, &LevelDEFTable, &LevelATKTable}) {
                for (int level : LevelBreakpoints)
                    QVERIFY2(levelStat(*t, entry.key, level), qPrintable(entry.key.toString()));
            }
        }
    }

    void yaeDefAtSixtyLiesBetweenNeighbours()
    {
        const double v = *levelStat(LevelDEFTable, u"yae", 60);
        // Both bounds are strict, so a value copied from either bound would fail too.
        QVERIFY(v > 294 && v < 435);
    }
};

LUMIVANE_TEST(LevelStatsTest)
#include "levelstats_test.moc"
