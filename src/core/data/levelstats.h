#pragma once
#include <QStringView>
#include <array>
#include <optional>
#include <span>

// The character levels the tables hold an entry for.
inline constexpr std::array<int, 10> LevelBreakpoints{1, 10, 20, 30, 40, 50, 60, 70, 80, 90};

struct LevelStatRow {
    QStringView character;
    std::array<double, 10> values; // by LevelBreakpoints
};

// A base stat by character and level. A character without a row gets the
// table's default (none for the three base-value tables, which have a row for
// every character).
struct LevelStatTable {
    std::span<const LevelStatRow> rows;
    std::optional<double> defaultValue;
};

extern const LevelStatTable LevelHPTable;
extern const LevelStatTable LevelDEFTable;
extern const LevelStatTable LevelATKTable;
extern const LevelStatTable BaseERTable;
extern const LevelStatTable LevelATKPercentTable;
extern const LevelStatTable BaseCRTable;
extern const LevelStatTable BaseCDTable;
extern const LevelStatTable LevelHydroDMGTable;
extern const LevelStatTable LevelGeoDMGTable;
extern const LevelStatTable LevelDendroDMGTable;

// Index of a level in LevelBreakpoints; nothing for any other level.
std::optional<std::size_t> levelBreakpointIndex(int level);
const LevelStatRow *levelStatRow(const LevelStatTable &table, QStringView character);
// The character's row at the level; the table's default when the character
// has no row (whatever the level); nothing when the row has no such level, or
// when there is neither a row nor a default.
std::optional<double> levelStat(const LevelStatTable &table, QStringView character, int level);
