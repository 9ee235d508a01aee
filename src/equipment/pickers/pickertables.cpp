/*
 * Holds the fixed lists behind the weapon and artifact set pickers. Each weapon type has its own
 * array of label and id pairs, and WeaponPickerTable joins those arrays to their type keys, so
 * weaponPickerEntries only has to find the section. Array order is display order, and nothing here
 * sorts or translates. The ids link a choice to the picture and rule tables, while the labels are
 * keys for the translation lookup.
 */
#include "equipment/pickers/pickertables.h"

namespace {

// Labels are looked up as translation keys exactly as written, so punctuation counts: "Hunter’s
// Path" has a curly apostrophe where "Amos' Bow" has a straight one.
const PickerEntry kBow[] = {
    {u"Amos' Bow", u"amos"},
    {u"Skyward Harp", u"skywardharp"},
    {u"Thundering Pulse", u"thunderingpulse"},
    {u"Hunter’s Path", u"hunter"},
    {u"Prototype Crescent", u"prototypecrescent"},
    {u"Rust", u"rust"},
    {u"Polar Star", u"polarstar"},
    {u"Aqua Simulacra", u"aqua"},
    {u"Hamayumi", u"hamayumi"},
    {u"The Stringless", u"thestringless"},
    {u"The Viridescent Hunt", u"theviridescenthunt"},
    {u"Elegy for the End", u"elegyfortheend"},
    {u"Favonius Warbow", u"favoniuswarbow"},
    {u"Sacrificial Bow", u"sacrificialbow"},
    {u"Custom", u"bow"},
};
// Here "sacrificial" is the sword; the bow of that family has the id "sacrificialbow". Ids must
// differ across all five arrays, because the picture lookup gets an id without its type.
const PickerEntry kSword[] = {
    {u"Mistsplitter Reforged", u"mistsplitterreforged"},
    {u"Primordial Jade Cutter", u"jadecutter"},
    {u"Haran Geppaku Futsu", u"haran"},
    {u"Skyward Blade", u"skywardblade"},
    {u"Amenoma Kageuchi", u"amenomakageuchi"},
    {u"Blackcliff Longsword", u"blackclifflongsword"},
    {u"The Black Sword", u"theblacksword"},
    {u"Sacrificial Sword", u"sacrificial"},
    {u"Custom", u"sword"},
};
const PickerEntry kClaymore[] = {
    {u"Song of Broken Pines", u"brokenpines"},
    {u"Redhorn Stonethresher", u"redhorn"},
    {u"Wolf's Gravestone", u"wolf"},
    {u"Luxurious Sea-Lord", u"sealord"},
    {u"Serpent Spine", u"serpent"},
    {u"Snow-Tombed Starsilver", u"snowtomb"},
    {u"The Unforged", u"unforged"},
    {u"Skyward Pride", u"skywardpride"},
    {u"Whiteblind", u"whiteblind"},
    {u"Custom", u"claymore"},
};
const PickerEntry kPolearm[] = {
    {u"Engulfing Lightning", u"engulfinglightning"},
    {u"Skyward Spine", u"skywardspine"},
    {u"The Catch", u"catch"},
    {u"Staff of Homa", u"homa"},
    {u"Primordial Jade Winged-Spear", u"primordialjadewingedspear"},
    {u"Deathmatch", u"deathmatch"},
    {u"Dragon's Bane", u"dragonsbane"},
    {u"Vortex Vanquisher", u"vortex"},
    {u"Favonius Lance", u"favoniuslance"},
    {u"Black Tassel", u"blacktassel"},
    {u"Dragon Spine", u"dragonspine"},
    {u"Crescent Pike", u"crescentpike"},
    {u"White Tassel", u"whitetassel"},
    {u"Custom", u"polearm"},
};
const PickerEntry kCatalyst[] = {
    {u"Kagura's Verity", u"kagura"},
    {u"Memory of Dust", u"memoryofdust"},
    {u"Skyward Atlas", u"skywardatlas"},
    {u"Lost Prayer to the Sacred Winds", u"lostprayer"},
    {u"The Widsith", u"widsith"},
    {u"Everlasting Moonglow", u"moonglow"},
    {u"Prototype Amber", u"amber"},
    {u"Thrilling Tales of Dragon Slayers", u"ttds"},
    {u"Custom", u"catalyst"},
};

} // namespace

// Each span takes its length from its array, so adding a weapon above needs no count changed here.
// The arrays have static storage, which keeps the spans valid for the whole run.
const std::array<WeaponPickerSection, 5> WeaponPickerTable{{
    {u"bow", kBow},
    {u"sword", kSword},
    {u"claymore", kClaymore},
    {u"polearm", kPolearm},
    {u"catalyst", kCatalyst},
}};

// The ids must equal the keys in ArtifactSets letter for letter, including spellings that differ
// from the label such as "glideddream", "royal" or "tsuba". A row beyond the declared size does
// not compile, but a missing one would leave an empty entry at the end.
const std::array<PickerEntry, kArtifactSetPickerCount> ArtifactSetPickerTable{{
    {u"Blizzard Strayer", u"blizzard"},
    {u"Troupe's Dawnlight", u"troupe"},
    {u"Noblesse Oblige", u"royal"},
    {u"Gladiator's Finale", u"gladiator"},
    {u"Maiden Beloved", u"maiden"},
    {u"Thundering Fury", u"thunderbird"},
    {u"Thundersoother", u"thundersoother"},
    {u"Reminiscence of Shime", u"reminiscenceofshime"},
    {u"Emblem of Severed Fate", u"tsuba"},
    {u"Crimson Witch of Flames", u"witch"},
    {u"Echoes of an Offering", u"echo"},
    {u"Vermillion Hereafter", u"vermillion"},
    {u"Pale Flame", u"pale"},
    {u"Husk of Opulent Dreams", u"husk"},
    {u"Bloodstained Chivalry", u"blood"},
    {u"Viridescent Venerer", u"viridescent"},
    {u"Archaic Petra", u"archaic"},
    {u"Tenacity of the Millelith", u"tenacity"},
    {u"Retracing Bolide", u"bolide"},
    {u"Heart of Depth", u"heartofdepth"},
    {u"Ocean-Hued Clam", u"oceanhued"},
    {u"Gilded Dreams", u"glideddream"},
    {u"Deepwood Memories", u"deepwood"},
}};

// The returned span points into the static arrays above, so the caller may keep it but does not
// own it.
std::optional<std::span<const PickerEntry>> weaponPickerEntries(QStringView type)
{
    for (const WeaponPickerSection &section : WeaponPickerTable) {
        if (section.type == type)
            return section.entries;
    }
    return std::nullopt;
}
