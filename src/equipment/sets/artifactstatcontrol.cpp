/*
 * Derives the set-bonus flags in the state from the set keys stored in the two artifact slots.
 * ArtifactSets ties each key to pointers to its flag members, so one loop serves all sets. The
 * overload with a slot stores the key first and then runs the full recomputation, which reads
 * nothing but the two slots. Every pass writes false as well as true, so flags of a set that was
 * taken off are cleared.
 */
#include "equipment/sets/artifactstatcontrol.h"
#include "core/state/state.h"
#include "equipment/sets/artifactsets.h"

using S = MyHomePageState;

// A set needs nullptr for a flag it lacks, which makes the loop below skip that write. The place
// numbers must match the set's row in ArtifactSetPickerTable, counted from 1: "witch" is tenth
// there although it stands ninth here.
const std::array<ArtifactSet, kArtifactSetCount> ArtifactSets{{
    {u"blizzard", u"Blizzard Strayer", 1, SetFlagRule::Standard, &S::blizzard2pc, &S::blizzard4pc},
    {u"troupe", u"Troupe's Dawnlight", 2, SetFlagRule::Standard, &S::troupe2pc, &S::troupe4pc},
    {u"royal", u"Noblesse Oblige", 3, SetFlagRule::Standard, &S::royal2pc, &S::royal4pc},
    {u"gladiator", u"Gladiator's Finale", 4, SetFlagRule::Standard, &S::gladiator2pc, &S::gladiator4pc},
    {u"maiden", u"Maiden Beloved", 5, SetFlagRule::Standard, &S::maiden2pc, &S::maiden4pc},
    {u"thunderbird", u"Thundering Fury", 6, SetFlagRule::Standard, &S::thunderbird2pc, &S::thunderbird4pc},
    {u"thundersoother", u"Thundersoother", 7, SetFlagRule::FourPieceOnly, nullptr, &S::thundersoother4pc},
    {u"reminiscenceofshime", u"Reminiscence of Shime", 8, SetFlagRule::Standard,
     &S::reminiscenceofshime2pc, &S::reminiscenceofshime4pc},
    {u"witch", u"Crimson Witch of Flames", 10, SetFlagRule::Standard, &S::witch2pc, &S::witch4pc},
    {u"tsuba", u"Emblem of Severed Fate", 9, SetFlagRule::Standard, &S::tsuba2pc, &S::tsuba4pc},
    {u"pale", u"Pale Flame", 13, SetFlagRule::Standard, &S::pale2pc, &S::pale4pc},
    {u"husk", u"Husk of Opulent Dreams", 14, SetFlagRule::Standard, &S::husk2pc, &S::husk4pc},
    {u"blood", u"Bloodstained Chivalry", 15, SetFlagRule::TwoPieceOnly, &S::blood2pc, nullptr},
    {u"viridescent", u"Viridescent Venerer", 16, SetFlagRule::TwoPieceOnly, &S::viridescent2pc, nullptr},
    {u"archaic", u"Archaic Petra", 17, SetFlagRule::TwoPieceOnly, &S::archaic2pc, nullptr},
    {u"tenacity", u"Tenacity of the Millelith", 18, SetFlagRule::Standard, &S::tenacity2pc, &S::tenacity4pc},
    {u"bolide", u"Retracing Bolide", 19, SetFlagRule::Standard, &S::bolide2pc, &S::bolide4pc},
    {u"echo", u"Echoes of an Offering", 11, SetFlagRule::Standard, &S::echo2pc, &S::echo4pc},
    {u"vermillion", u"Vermillion Hereafter", 12, SetFlagRule::Standard, &S::vermillion2pc, &S::vermillion4pc},
    {u"heartofdepth", u"Heart of Depth", 20, SetFlagRule::Standard, &S::heartofdepth2pc, &S::heartofdepth4pc},
    {u"oceanhued", u"Ocean-Hued Clam", 21, SetFlagRule::Standard, &S::oceanhued2pc, &S::oceanhued4pc},
    {u"glideddream", u"Gilded Dreams", 22, SetFlagRule::Standard, &S::glideddream2pc, &S::glideddream4pc},
    {u"deepwood", u"Deepwood Memories", 23, SetFlagRule::TwoPieceOnly, &S::deepwood2pc, nullptr},
}};

const ArtifactSet *artifactSet(QStringView key)
{
    for (const auto &set : ArtifactSets) {
        if (set.key == key)
            return &set;
    }
    return nullptr;
}

// With "witch" in A and "troupe" in B, both 2-piece flags turn on and no 4-piece flag does. With
// "witch" in both, witch2pc and witch4pc are on together, as the 2-piece bonus stays in force.
void artifactstatcontrol(MyHomePageState &s)
{
    const QString &a = s.artifactAselect;
    const QString &b = s.artifactBselect;
    // Each set writes only its own flags, so the order of the rows does not affect the result.
    for (const auto &set : ArtifactSets) {
        const bool inA = a == set.key;
        const bool inB = b == set.key;
        if (set.twoPiece)
            s.*set.twoPiece = inA || inB;
        if (set.fourPiece && set.rule != SetFlagRule::TwoPieceOnly)
            s.*set.fourPiece = inA && inB;
    }
    // The frozen-enemy part belongs to the Blizzard Strayer 4-piece bonus.
    s.blizzardfrozen = s.blizzard4pc;
}

// The slot must be stored before the recomputation, which would otherwise work from the old key.
void artifactstatcontrol(MyHomePageState &s, QStringView slot, QStringView key)
{
    if (slot == u"A")
        s.artifactAselect = key.toString();
    else if (slot == u"B")
        s.artifactBselect = key.toString();
    artifactstatcontrol(s);
}
