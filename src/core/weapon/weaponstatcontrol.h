#pragma once
#include <QStringView>

struct MyHomePageState;

// Applies a weapon to the state: stores the id, clears what the previous weapon
// left in the weapon tables and weapon stat fields, fills the weapon's base-ATK
// and sub-stat tables by weapon level and sets its passive flags. Custom type
// ids ("bow", ...) and unknown ids leave base ATK 0 at every level, every
// sub-stat table empty and every passive flag false. Never fails; requests no
// rebuild.
void weaponstatcontrol(MyHomePageState &s, QStringView weaponId);
