/*
 * Answers lookups over the constant roster arrays: a theme id is a direct index, while keys are
 * found by linear, case-sensitive search. Without a match the result is nullopt or nullptr, so
 * callers test it before use.
 */
#include "core/data/roster.h"

std::optional<QString> characterForTheme(int themeId)
{
    if (themeId < 0 || themeId >= int(ThemeCharacterMap.size()))
        return std::nullopt;
    return ThemeCharacterMap[std::size_t(themeId)].toString();
}

std::optional<int> themeForCharacter(QStringView character)
{
    for (std::size_t i = 0; i < ThemeCharacterMap.size(); ++i) {
        if (ThemeCharacterMap[i] == character)
            return int(i);
    }
    return std::nullopt;
}

const RosterEntry *rosterEntry(QStringView key)
{
    for (const RosterEntry &entry : CharacterRoster) {
        // The pointer leads into the constant array itself, so the caller must not delete it.
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

std::optional<QString> elementIcon(QStringView element)
{
    for (const ElementIcon &icon : ElementIconMap) {
        if (icon.element == element)
            return icon.image.toString();
    }
    return std::nullopt;
}

std::optional<Swatch> elementColor(QStringView element)
{
    for (const ElementColor &color : ElementColorMap) {
        if (color.element == element)
            return color.swatch;
    }
    return std::nullopt;
}
