#pragma once
#include "core/palette.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

inline constexpr int kCharacterCount = 18;

// Theme id (index) -> character key. Each character wears one theme, so the
// stored theme id is also the remembered character.
extern const std::array<QStringView, kCharacterCount> ThemeCharacterMap;

// One character's fixed data. "diy" (the custom character) has "diy" as its
// element and weapon type and no burst energy.
struct RosterEntry {
    QStringView key;
    QStringView iconimage;
    QStringView splashimage;
    QStringView element; // ElementKey or "diy"
    QStringView wtype;   // WeaponTypeKey or "diy"
    int color;           // the character's theme id
    QStringView en;      // English display name
    int energy;          // Elemental Burst energy cost
    Swatch tcolor;       // accent colour
};

// In roster order, which is not theme order: "eula" comes before "hutao".
extern const std::array<RosterEntry, kCharacterCount> CharacterRoster;

struct ElementIcon {
    QStringView element;
    QStringView image;
};
// "physical" has no icon.
extern const std::array<ElementIcon, 8> ElementIconMap;

struct ElementColor {
    QStringView element;
    Swatch swatch;
};
// Swatch of an element's damage values and bars; there is no "diy" entry.
extern const std::array<ElementColor, 8> ElementColorMap;

std::optional<QString> characterForTheme(int themeId);
std::optional<int> themeForCharacter(QStringView character);
// nullptr for a key that is not in the roster.
const RosterEntry *rosterEntry(QStringView key);
std::optional<QString> elementIcon(QStringView element);
std::optional<Swatch> elementColor(QStringView element);
