#pragma once
#include <QStringView>
#include <array>

struct MyHomePageState;

// How a set's flags follow from the two slots.
enum class SetFlagRule {
    Standard,     // 2-piece flag with one slot, 4-piece flag with both
    FourPieceOnly, // only the 4-piece flag exists (its 2-piece bonus is never applied)
    TwoPieceOnly,  // only the 2-piece flag exists; both slots add nothing more
};

// One artifact set: its key (ArtifactSetKey), the translation key of its name,
// its place in the two set pickers (1-based), and its bonus flags (nullptr where
// the set has none).
struct ArtifactSet {
    QStringView key;
    QStringView displayName;
    int pickerPlace;
    SetFlagRule rule;
    bool MyHomePageState::*twoPiece;
    bool MyHomePageState::*fourPiece;
};

inline constexpr int kArtifactSetCount = 23;

// In the order artifactstatcontrol treats them (not the pickers' order).
extern const std::array<ArtifactSet, kArtifactSetCount> ArtifactSets;

// nullptr for a key that is not one of the 23 sets.
const ArtifactSet *artifactSet(QStringView key);
