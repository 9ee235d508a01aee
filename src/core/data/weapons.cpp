/*
 * Searches the weapon table by id and maps weapon levels to key positions, or rounds them down to
 * a key.
 */
#include "core/data/weapons.h"

std::optional<WeaponData> findWeaponData(QStringView id)
{
    for (const WeaponData &w : weaponDataTable()) {
        if (w.id == id)
            return w;
    }
    return std::nullopt;
}

std::optional<int> weaponLevelIndex(int weaponlv)
{
    for (int i = 0; i < int(WeaponLevelKeys.size()); ++i) {
        if (WeaponLevelKeys[i] == weaponlv)
            return i;
    }
    return std::nullopt;
}

int weaponLevelKeyFor(int weaponlv)
{
    // Searching from 90 down makes the first match the nearest key: 47 gives 45.
    for (auto it = WeaponLevelKeys.rbegin(); it != WeaponLevelKeys.rend(); ++it) {
        if (*it <= weaponlv)
            return *it;
    }
    return WeaponLevelKeys.front();
}
