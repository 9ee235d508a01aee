/*
 * Finds an enemy's resistance by its 1-based type and an element key, and separately turns a
 * resistance into a damage multiplier.
 */
#include "core/data/enemies.h"

const EnemyEntry *enemyEntry(int enemyType)
{
    if (enemyType < 1 || enemyType > int(EnemyTable.size()))
        return nullptr;
    return &EnemyTable[std::size_t(enemyType - 1)];
}

std::optional<int> enemyResistance(int enemyType, QStringView element)
{
    const EnemyEntry *entry = enemyEntry(enemyType);
    if (!entry)
        return std::nullopt;
    for (std::size_t i = 0; i < EnemyElementKeys.size(); ++i) {
        if (EnemyElementKeys[i] == element)
            return entry->res[i];
    }
    return std::nullopt;
}

double enemyresvtores(int res)
{
    // Real division throughout: an integer quotient would round 0.9 down to 0.
    if (res < 0)
        return 1.0 - res / 2.0 / 100.0;
    if (res < 76)
        return 1.0 - res / 100.0;
    // At 75 this formula would also give 1 / (3 + 1) = 0.25, so the curve has no jump between the
    // branches.
    if (res < 800)
        return 1.0 / (4 * res / 100.0 + 1.0);
    return 0.0;
}
