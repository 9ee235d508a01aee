/*
 * Rounds levels and rarities to keys the stat tables use, by searching an ascending key list or by
 * clamping.
 */
#include "main_screen/stats/statkeys.h"
#include "core/data/levelstats.h"
#include "core/data/talents.h"
#include <algorithm>
#include <array>

namespace {

template <std::size_t N>
int keyAtOrBelow(const std::array<int, N> &keys, int value)
{
    // keys ascend; the first key is the floor for anything below it.
    int key = keys.front();
    // For the piece level keys, 15 stops at 16 and yields 12, 0 yields 1, and 25 runs through to
    // 20.
    for (int k : keys) {
        if (k > value)
            break;
        key = k;
    }
    return key;
}

constexpr std::array<int, 6> PieceLevelKeys{1, 4, 8, 12, 16, 20};

} // namespace

int characterLevelKeyFor(int level)
{
    return keyAtOrBelow(LevelBreakpoints, level);
}

int pieceRarityKeyFor(int star)
{
    return star >= 5 ? 5 : 4;
}

int pieceLevelKeyFor(int pieceLevel)
{
    return keyAtOrBelow(PieceLevelKeys, pieceLevel);
}

int talentLevelKeyFor(int talentLevel)
{
    return std::clamp(talentLevel, kMinTalentLevel, kMaxTalentLevel);
}
