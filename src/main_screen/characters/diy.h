#pragma once
#include "main_screen/characters/characterunit.h"

#include <vector>

class Translations;

// The custom character "diy" has no talent table and no unit: the user types
// one multiplier (percent of ATK) per attack kind, and its damage rows are
// worked out from them while the page is laid out.

// Its tile of the options panel: five lines, each a chip that only labels the
// line (always selected; a tap rebuilds) and the decimal field of one
// multiplier. Ids start with "diy/".
const std::vector<ControlDescriptor> &diyTileControls();

// Its sixty damage rows: a tile of twelve per attack kind (normal, charged,
// plunge in the normal-attack panel; skill; burst), titled by the Physical
// row, then every element's row with Cryo melt, Pyro vaporize and melt, and
// Hydro vaporize after their element. Empty unless "diy" is current.
CharacterPanels diyDamageRows(const MyHomePageState &s, const Translations &tr);
