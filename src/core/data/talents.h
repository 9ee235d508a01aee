#pragma once
#include <QStringView>
#include <array>
#include <optional>
#include <span>

inline constexpr int kMinTalentLevel = 1;
inline constexpr int kMaxTalentLevel = 15;

struct TalentRow {
    QStringView key;               // TalentKey
    std::array<double, 15> values; // talent levels 1 to 15
};

// One playable character's talent values; the custom character has none.
struct TalentTable {
    QStringView character;
    std::span<const TalentRow> rows;
};

extern const std::array<TalentTable, 17> TalentTables;

// nullptr for a character without a table.
const TalentTable *talentTable(QStringView character);
const TalentRow *talentRow(QStringView character, QStringView talentKey);
// Nothing for an unknown character or key, or a level outside 1 to 15.
std::optional<double> talentValue(QStringView character, QStringView talentKey, int talentLevel);
