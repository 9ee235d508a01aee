#pragma once
#include "core/i18n/localization.h"
#include "main_screen/handlers/controldescriptor.h"

#include <QString>
#include <vector>

struct MyHomePageState;

// One column of the "EnemyResistance Panel": an element's label in its
// colour over the enemy's resistance after every reduction, as stored.
struct ResistanceColumn {
    QString key; // the element key ("physical", "pyro", ...)
    QString label;
    QString colour;
    QString value;
    bool operator==(const ResistanceColumn &) const = default;
};

struct EnemyPanelsView {
    QString resistanceTitle;
    QString defenceTitle;
    std::vector<ResistanceColumn> columns; // Physical, Pyro, Hydro, Dendro, Electro, Anemo, Cryo, Geo
};

EnemyPanelsView enemyPanels(const MyHomePageState &s, const Translations &tr);

// The enemy drop-down: one item per enemy table row in key order (1 to 113),
// each showing the translation of its name. A stored type outside the table
// matches no item, so none is shown selected and nothing is written back.
ControlDescriptor enemyTypeControl();

// The enemy level (1 to 100) and DEF-input (0 to 100) sliders, both
// continuous; the second's label shows the reduction the damage uses
// (enemydefdebuff), which may differ from the slider's own value.
std::vector<ControlDescriptor> enemyDefenceControls();
