/*
 * Reads a base stat by linear search: the character selects the row, and the level's position in
 * LevelBreakpoints selects the column.
 */
#include "core/data/levelstats.h"

std::optional<std::size_t> levelBreakpointIndex(int level)
{
    for (std::size_t i = 0; i < LevelBreakpoints.size(); ++i) {
        if (LevelBreakpoints[i] == level)
            return i;
    }
    return std::nullopt;
}

const LevelStatRow *levelStatRow(const LevelStatTable &table, QStringView character)
{
    for (const LevelStatRow &row : table.rows) {
        if (row.character == character)
            return &row;
    }
    return nullptr;
}

std::optional<double> levelStat(const LevelStatTable &table, QStringView character, int level)
{
    const LevelStatRow *row = levelStatRow(table, character);
    if (!row)
        return table.defaultValue;
    const auto index = levelBreakpointIndex(level);
    // Levels match exactly, without interpolation: 80 gives index 8, while 85 gives nothing for a
    // character with a row.
    if (!index)
        return std::nullopt;
    return row->values[*index];
}
