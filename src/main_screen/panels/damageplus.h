#pragma once
#include "main_screen/panels/statpanels.h"

#include <QString>
#include <vector>

struct MyHomePageState;

// One source of a damage bonus: its legend texts and the amount it adds to
// its section's total (the same number its bar takes).
struct BonusPart {
    QString key;
    QString label;
    QString text;
    QString colour;
    double amount = 0.0;
};

// One damage-bonus total of the stat pass and the sources it adds up.
struct BonusSection {
    QString key;       // "normal", "charged", "plunge", "physical" ... "dendro", "skill", "burst", "dmg"
    QString headerKey; // "Normal Attack Damage", ...
    double total = 0.0;
    // Sections whose legend and bars are drawn only while the total is not 0
    // still list their sources here.
    bool rowsOnlyWithTotal = false;
    std::vector<BonusPart> parts;
};

// The fourteen sections in panel order, each source under the condition and
// with the amount the stat pass gives it.
std::vector<BonusSection> damageBonusSections(const MyHomePageState &s, const Translations &tr);

// "Damageplus Panel": per section a header while the total is not 0, the
// legend of its sources and a bar row at 2 px per percent, where a negative
// source has a legend entry but no segment.
StatPanel damageplusPanel(const MyHomePageState &s, const Translations &tr);
