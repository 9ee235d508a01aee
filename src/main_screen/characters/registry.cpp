#include "main_screen/characters/characterunit.h"
#include "main_screen/stats/genericattacks.h"
#include "main_screen/stats/phases.h"

#define UNIT(key) const CharacterUnit &key##Unit();
#include "main_screen/characters/units.def"
#undef UNIT

const std::vector<const CharacterUnit *> &characterUnits()
{
    static const std::vector<const CharacterUnit *> units{
#define UNIT(key) &key##Unit(),
#include "main_screen/characters/units.def"
#undef UNIT
    };
    return units;
}

const CharacterUnit *characterUnit(QStringView key)
{
    for (const CharacterUnit *u : characterUnits())
        if (u->key == key)
            return u;
    return nullptr;
}

// Only the current character's blocks run; the others' fields keep what they
// last held. The generic multipliers are the exception: every character's
// totals, generic rows and analysis read them, so a hit the current character
// does not have is 0, never the last character's value.
void computeCharacterMultipliers(MyHomePageState &s)
{
    for (double MyHomePageState::*m : genericAttackMultipliers())
        s.*m = 0.0;
    if (const CharacterUnit *u = characterUnit(s.currentcharacter))
        u->computeMultipliers(s);
}

void computeCharacterDamage(MyHomePageState &s)
{
    if (const CharacterUnit *u = characterUnit(s.currentcharacter))
        u->computeDamage(s);
}
