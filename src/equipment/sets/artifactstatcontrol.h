#pragma once
#include <QStringView>

struct MyHomePageState;

// Stores the key in slot "A" (artifactAselect) or "B" (artifactBselect); any
// other slot text stores nothing. Then rewrites every set-bonus flag from the
// two slots, overriding flags switched by hand. Keys are compared exactly; a key
// that is no set is stored as given and turns nothing on. Stack and count
// fields of the sets are left alone. Requests no rebuild; cannot fail.
void artifactstatcontrol(MyHomePageState &s, QStringView slot, QStringView key);

// Only the recomputation: every set-bonus flag from the two slots as they are
// (what a build record needs after storing both slots itself).
void artifactstatcontrol(MyHomePageState &s);
