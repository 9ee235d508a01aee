#pragma once
#include "core/state/state.h"
#include <QStringView>
#include <array>
#include <optional>

// How applying a weapon sets one passive flag: `whenApplied` when the weapon
// itself is applied, `whenOther` when any other id is; nullopt leaves the flag
// as it is (a part-2 passive the user switched on survives re-applying).
struct WeaponFlagRule {
    QStringView weaponId;
    bool MyHomePageState::*flag;
    std::optional<bool> whenApplied;
    std::optional<bool> whenOther;
};

// In the order weaponstatcontrol tests the weapons.
const std::array<WeaponFlagRule, 27> &weaponFlagRules();
