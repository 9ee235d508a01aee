#pragma once
#include <QStringView>
#include <array>
#include <optional>
#include <span>

// One option of a picker: the translation key shown and the id choosing it applies.
struct PickerEntry {
    QStringView label;
    QStringView id;
};

// The weapon picker's options of one weapon type, in display order; the last
// is the type's custom weapon (label "Custom", id = the type key).
struct WeaponPickerSection {
    QStringView type; // WeaponTypeKey
    std::span<const PickerEntry> entries;
};

// In the order the custom character sees them: bow, sword, claymore, polearm, catalyst.
extern const std::array<WeaponPickerSection, 5> WeaponPickerTable;

// The options of one weapon type; nothing for "diy" or an unknown type.
std::optional<std::span<const PickerEntry>> weaponPickerEntries(QStringView type);

inline constexpr int kArtifactSetPickerCount = 23;

// Both set pickers' options in display order (display name, ArtifactSetKey).
extern const std::array<PickerEntry, kArtifactSetPickerCount> ArtifactSetPickerTable;
