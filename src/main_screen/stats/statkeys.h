#pragma once

// The table key a value counts as in the stat pass. The page's controls only
// produce keys, which map to themselves; a build record may bring anything, and
// then the pass reads the nearest key at or below the value (the lowest key
// below the range, the highest above it) instead of running on a missing base
// value.

// Character level: 1, 10, 20, ..., 90.
int characterLevelKeyFor(int level);
// Piece rarity: 4 or 5.
int pieceRarityKeyFor(int star);
// Piece level: 1, 4, 8, 12, 16, 20.
int pieceLevelKeyFor(int pieceLevel);
// Talent level of a character or of a party buff: 1 to 15.
int talentLevelKeyFor(int talentLevel);
