#pragma once
#include <QStringView>
#include <array>
#include <optional>

// Weapon levels the weapon tables have entries for, in slider order. Any other
// level (only a build record can bring one) finds no entry.
inline constexpr std::array<int, 19> WeaponLevelKeys{1,  5,  10, 15, 20, 25, 30, 35, 40, 45,
                                                     50, 55, 60, 65, 70, 75, 80, 85, 90};

// One value per entry of WeaponLevelKeys.
using WeaponAtkRow = std::array<int, 19>;
using WeaponSubStatRow = std::array<double, 19>;

// Which weapon table a weapon's one sub stat fills.
enum class WeaponSubStat { AtkPercent, DefPercent, ERPercent, HPPercent, CR, CD, EM, PhysicalDMGPercent };

struct WeaponData {
    QStringView id;
    const WeaponAtkRow *baseAtk;
    WeaponSubStat subStat;
    const WeaponSubStatRow *subStatRow; // Elemental Mastery rows hold whole numbers
};

// The weapons with stats, in the order weaponstatcontrol tests them.
const std::array<WeaponData, 52> &weaponDataTable();

// The stats of a weapon id; custom type ids ("bow", ...) and unknown ids have none.
std::optional<WeaponData> findWeaponData(QStringView id);

// Index of a weapon level key in WeaponLevelKeys.
std::optional<int> weaponLevelIndex(int weaponlv);

// The weapon level key a level counts as: the nearest key at or below it, 1
// below the table, 90 above it. Keys map to themselves; for the stat pass when
// a build record brings a level the slider cannot produce.
int weaponLevelKeyFor(int weaponlv);
