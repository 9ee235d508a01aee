#pragma once
#include "core/state/state.h"
#include "equipment/sets/artifactstatcontrol.h"

#include <QString>

// The set-ups the benchmarks compare. Each starts from a fresh state; the
// caller runs the build pass (or rebuilds the page) with the theme given.
enum class Setup { Default, Diy, Heavy };

inline const char *setupName(Setup s)
{
    switch (s) {
    case Setup::Default: return "default";
    case Setup::Diy: return "diy";
    case Setup::Heavy: return "heavy";
    }
    return "";
}

// The theme of the set-up's character: ganyu (0), or the custom character.
inline int setupTheme(Setup s)
{
    return s == Setup::Diy ? 17 : 0;
}

namespace setup_detail {
inline void switchOn(bool &b) { b = true; }
template <class T> void switchOn(T &) {}
} // namespace setup_detail

// Every team buff and resonance switched on, two different stacking sets
// with their four-piece bonuses forced on and their stacks raised.
inline void applySetup(MyHomePageState &s, Setup setup)
{
    if (setup != Setup::Heavy)
        return;
    using setup_detail::switchOn;
#define FIELD(type, name, def) switchOn(s.name);
#define TABLE(type, name, def)
#define CONST_TABLE(type, name, def)
#define TRIPLE(name)
#define MEMBER(type, name, def)
#include "core/state/fields/17_party.def"
#include "core/state/fields/18_buffs.def"
#undef FIELD
#undef TABLE
#undef CONST_TABLE
#undef TRIPLE
#undef MEMBER
    artifactstatcontrol(s, u"A", u"witch");
    artifactstatcontrol(s, u"B", u"pale");
    s.witch4pc = true;
    s.pale4pc = true;
    s.witch4pcstack = 3;
    s.pale4pcstack = 2;
}
