/*
 * Reads a talent value in steps: the character selects a table, the talent key a row and the level
 * a column, and a miss at any step yields nullptr or nullopt.
 */
#include "core/data/talents.h"

const TalentTable *talentTable(QStringView character)
{
    for (const TalentTable &table : TalentTables) {
        if (table.character == character)
            return &table;
    }
    return nullptr;
}

const TalentRow *talentRow(QStringView character, QStringView talentKey)
{
    const TalentTable *table = talentTable(character);
    if (!table)
        return nullptr;
    for (const TalentRow &row : table->rows) {
        if (row.key == talentKey)
            return &row;
    }
    return nullptr;
}

std::optional<double> talentValue(QStringView character, QStringView talentKey, int talentLevel)
{
    if (talentLevel < kMinTalentLevel || talentLevel > kMaxTalentLevel)
        return std::nullopt;
    const TalentRow *row = talentRow(character, talentKey);
    if (!row)
        return std::nullopt;
    // Level 10 reads values[9]; the range test above keeps the index within 0 to 14.
    return row->values[std::size_t(talentLevel - kMinTalentLevel)];
}
