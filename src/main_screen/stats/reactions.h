#pragma once

struct MyHomePageState;

// Phase 5 of the build pass. From `allEM`, `level` and the set flags: the
// Elemental Mastery terms, every reaction percent, the catalyze base damages
// (0 while their switches are off) and the transformative reaction damages
// against the enemy's resistances. `oceanbubbleDMG` is written only while the
// Ocean-Hued Clam 4-piece is active and otherwise keeps its last value.
void computeReactions(MyHomePageState &s);

// The reaction base value for a character level; a level outside 1 to 90
// (only a build record brings one) counts as the nearest end of the range.
double reactionBaseValue(const MyHomePageState &s);
