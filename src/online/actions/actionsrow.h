#pragma once
#include "main_screen/handlers/controldescriptor.h"

#include <vector>

// The two bar-scale sliders of the actions row ("Stat scale", "Dmg scale"):
// 1 to 10 in 9 divisions.
std::vector<ControlDescriptor> barScaleControls();

// The five buttons of the actions row, in order: (id, label key, icon name).
struct ActionButton {
    QString id;
    QString labelKey;
    QString symbol; // name in the icon table
};
const std::vector<ActionButton> &actionButtons();
