#pragma once
#include "main_screen/handlers/controldescriptor.h"

#include <QString>
#include <vector>

// A heading line of the options ("Talents", "Constellation"); id "heading:<key>".
ControlDescriptor headingControl(const QString &key);

// The "Character" tile of the options panel, top to bottom: the reaction
// chips "Aggravate On" (Electro characters and the custom one) and "Spread On"
// (Dendro characters and the custom one), the heading "Talents" with every
// unit's talent options, the heading "Constellation" with every unit's
// constellation options. Each control carries the condition it is shown
// under, so resolving them against the state leaves the current character's.
const std::vector<ControlDescriptor> &characterTileControls();
