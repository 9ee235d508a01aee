#pragma once
#include "core/damage/damage.h"

struct MyHomePageState;

// Flat amounts that team buffs, sets, weapons and reactions add to the base
// amount of an attack before its bonus, DEF, resistance and crit factors. Each
// is 0 while its condition does not hold; each attack says which it takes and
// adds them in its own fixed order.
//
// Declared in core/damage/damage.h and used as they are:
//   yunjinAddend(s)    Yun Jin's burst (normal attacks)
//   quillAddend(s)     Shenhe's quills, once whichever switch is on (Cryo hits)
//   hunterAddend(s)    Hunter's Path, integer product then / 100 (charged attacks)
//   redhornAddend(s)   Redhorn Stonethresher (normal and charged)
//   moonglowAddend(s)  Everlasting Moonglow (normal attacks)

// Echoes of an Offering 4-piece, in percent of ATK: what the expectation and
// the crit value of a hit add. The no-crit value never adds anything. The
// shares differ from attack to attack, so each attack names its own.
struct EchoesShares {
    double exp = 35.28;
    double c = 70.0;
};
// The usual shares, also those of the first generic normal hit.
inline constexpr EchoesShares echoesUsual{35.28, 70.0};
// Generic normal hits 2 to 6 add a slightly larger expectation.
inline constexpr EchoesShares echoesLaterGenericHits{35.288, 70.0};

// allatk x share / 100 for the mode's share while `echo4pc` is set.
double echoesAddend(const MyHomePageState &s, CritMode mode, EchoesShares shares = echoesUsual);

// 1.39 % of `allHP` on Zhongli's generic normal, charged and plunging attacks.
double zhongliAddend(const MyHomePageState &s);

// Catalyze base damage, already 0 while its switch is off (the reaction phase
// decides): aggravate on Electro hits, spread on Dendro hits.
double aggravateAddend(const MyHomePageState &s);
double spreadAddend(const MyHomePageState &s);
