#pragma once
#include "main_screen/panels/statpanels.h"

struct MyHomePageState;

// "Reaction Panel": the mastery section (key "em"; sum line, its sources as
// legend and stat bars) and twelve reaction sections ("vaporize", "melt",
// "aggravate", "spread", "superconduct", "overloaded", "bloom", "hyperbloom",
// "burgeon", "electrocharged", "shattered", "swirl"), each with a header only
// while its percent is above 100 and the parts of the excess: the mastery
// term ("EM") and the set bonuses, as bars of 0.4 px per percentage point.
StatPanel reactionPanel(const MyHomePageState &s, const Translations &tr);
