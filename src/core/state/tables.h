#pragma once
#include <QString>
#include <map>
#include <optional>

// Shapes of the tables the state record keeps. Every table is read through
// lookup() (core/lookup.h) or the two-key overload below, so a key the table
// lacks is an empty optional for the caller to interpret, never an insertion.

// Rarity (4 or 5) -> piece level (1, 4, 8, 12, 16, 20) -> main-stat value.
using ArtifactMainStatTable = std::map<int, std::map<int, double>>;
using ArtifactMainStatIntTable = std::map<int, std::map<int, int>>; // flat HP, flat ATK, EM

// Weapon level (1, 5, ..., 90) -> one stat of the applied weapon.
using WeaponLevelTable = std::map<int, double>;
using WeaponLevelIntTable = std::map<int, int>; // base ATK, EM

// Talent level (1 to 15) -> strength of a party member's buff.
using TalentLevelTable = std::map<int, double>;
using TalentLevelIntTable = std::map<int, int>; // whole-percent resistance cuts

// Character level (1 to 90, every level) -> reaction base value.
using ReactionLevelTable = std::map<int, double>;

// Character level -> ascension DMG bonus (kept empty for the five elements no
// character scales by ascension, so their fields stay 0).
using LevelBonusTable = std::map<int, double>;

// Character key -> level breakpoint -> Elemental Mastery from ascension.
using AscensionTable = std::map<QString, std::map<int, int>>;

// Two-level tables: both keys must be present.
template <class Map, class Key1, class Key2>
std::optional<typename Map::mapped_type::mapped_type> lookup(const Map &map, const Key1 &outer,
                                                              const Key2 &inner)
{
    const auto row = map.find(outer);
    if (row == map.end())
        return std::nullopt;
    const auto cell = row->second.find(inner);
    if (cell == row->second.end())
        return std::nullopt;
    return cell->second;
}

// The code of the chosen main stat of the sands (1-5), goblet (1-12) and
// circlet (1-7). The flower's main stat is always flat HP, the plume's flat ATK.
struct MainStatCategory {
    static constexpr int HPpercent = 1;
    static constexpr int ATKpercent = 2;
    static constexpr int DEFpercent = 3;
    static constexpr int EM = 4;
    // sands
    static constexpr int SandsER = 5;
    static constexpr int SandsMax = 5;
    // goblet: Physical, then the elements in this order
    static constexpr int GobletPhysical = 5;
    static constexpr int GobletPyro = 6;
    static constexpr int GobletHydro = 7;
    static constexpr int GobletCryo = 8;
    static constexpr int GobletElectro = 9;
    static constexpr int GobletAnemo = 10;
    static constexpr int GobletGeo = 11;
    static constexpr int GobletDendro = 12;
    static constexpr int GobletMax = 12;
    // circlet
    static constexpr int CircletCR = 5;
    static constexpr int CircletCD = 6;
    static constexpr int CircletHB = 7;
    static constexpr int CircletMax = 7;
};

// Contents of the constant tables (tables.cpp).
ArtifactMainStatIntTable flatHpMainStatTable();
ArtifactMainStatIntTable flatAtkMainStatTable();
ArtifactMainStatTable hpAtkElementalMainStatTable(); // HP %, ATK %, elemental DMG %
ArtifactMainStatTable defPhysicalMainStatTable();    // DEF %, Physical DMG %
ArtifactMainStatTable erMainStatTable();
ArtifactMainStatIntTable emMainStatTable();
ArtifactMainStatTable critRateMainStatTable();
ArtifactMainStatTable critDmgMainStatTable();
ArtifactMainStatTable healingMainStatTable();

WeaponLevelIntTable amosAtkTable();
WeaponLevelTable amosAtkPercentTable();

AscensionTable ascensionEmTable();
ReactionLevelTable reactionLevelTable();

TalentLevelTable raidenETable();
TalentLevelTable bennetQTable();
TalentLevelTable kujoETable();
TalentLevelTable gorouETable();
TalentLevelTable shenheETable();
TalentLevelIntTable shenheQTable();
TalentLevelTable yunjinQTable();
TalentLevelTable yunjinPartyTable();
TalentLevelTable monaQTable();
