#pragma once
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// A picture of the game data: a key and its asset path (under "images/").
struct ImageMapEntry {
    QStringView key;
    QStringView image;
};

// WeaponId -> picture: every pickable weapon, the five custom weapons (the
// type's icon) and nine bows that carry no stats but still show a picture.
inline constexpr int kWeaponImageCount = 66;
extern const std::array<ImageMapEntry, kWeaponImageCount> WeaponImageMap;

// ArtifactSetKey -> picture, one per set.
inline constexpr int kArtifactSetImageCount = 23;
extern const std::array<ImageMapEntry, kArtifactSetImageCount> ArtifactSetImageMap;

// Asset path ("images/weapon/Weapon_Amos.png"); nothing for an unknown id.
std::optional<QString> weaponImage(QStringView weaponId);
// Asset path ("images/Item_Snowswept_Memory.png"); nothing for an unknown key.
std::optional<QString> artifactSetImage(QStringView setKey);
