#pragma once
#include <QStringView>
#include <array>
#include <optional>

// Element keys in the order of EnemyEntry::res.
inline constexpr std::array<QStringView, 8> EnemyElementKeys{
    u"physical", u"pyro", u"hydro", u"dendro", u"electro", u"anemo", u"cryo", u"geo"};

// Resistance that stands for immunity to an element.
inline constexpr int kImmuneResistance = 999;

struct EnemyEntry {
    QStringView name;       // English name, also the translation key
    std::array<int, 8> res; // whole percent, by EnemyElementKeys
};

// Enemy type n (1 to 113) is EnemyTable[n - 1].
extern const std::array<EnemyEntry, 113> EnemyTable;

// nullptr for a type that is not in the table.
const EnemyEntry *enemyEntry(int enemyType);
// Nothing for an unknown type or element key.
std::optional<int> enemyResistance(int enemyType, QStringView element);

// Damage multiplier of a resistance in whole percent: negative resistance
// counts half, 0..75 linearly, 76..799 falls off hyperbolically, 800 or more
// (immune) gives 0.
double enemyresvtores(int res);
