#pragma once
#include <QStringView>
#include <array>
#include <optional>

struct DefaultWeaponEntry {
    QStringView character; // CharacterKey
    QStringView weapon;    // WeaponId
};

// The weapon a playable character gets when the user switches to it. The
// custom character has none.
extern const std::array<DefaultWeaponEntry, 17> DefaultWeaponTable;

// Nothing for "diy" and for any key that is not a playable character.
std::optional<QStringView> defaultWeaponFor(QStringView character);
