#pragma once
#include "main_screen/panels/controlrows.h"

#include <QString>
#include <vector>

struct MyHomePageState;

// One line of an options tile: a wrapping row of controls (key = "line:" + the
// first control's id). Consecutive chips share a line; a heading, a slider, a
// drop-down, a text field and a chip marked ownRow stand on lines of their own.
struct ControlLine {
    QString key;
    std::vector<KeyedRow> controls; // control rows, roles controlRoles()
};

// Groups the shown controls into lines, recording every descriptor in the table.
std::vector<ControlLine> controlLines(const std::vector<ControlDescriptor> &controls, const MyHomePageState &state,
                                      const Translate &tr, ControlTable &table);

// An expansion tile of the "Options Panel": its key ("character", "weapon",
// "artifact", "usualBuffs", "manualAdjusts", "diy"), translated title, whether
// it is open before the user touches it, and its lines.
struct OptionsTile {
    QString key;
    QString title;
    bool initiallyExpanded = false;
    std::vector<ControlLine> lines;
};

struct OptionsPanelView {
    QString title;
    std::vector<OptionsTile> tiles;
};

// The "Options Panel" box: "Character", "Weapon", "Artifact" (open at first),
// "Usual Buffs", "Manual Adjusts" (closed) and, only while the custom character
// is current, its own tile (closed).
OptionsPanelView optionsPanel(const MyHomePageState &state, const Translate &tr, ControlTable &table);

// Role names of the tile list (key is the model's own role): title, expanded,
// lines (child model with the role "controls", itself a child model with
// controlRoles()).
const QStringList &optionsTileRoles();
void prepareOptionsTileModel(KeyedListModel &model);
// A tile as a keyed row; expanded is the tile's current open state.
KeyedRow optionsTileRow(const OptionsTile &tile, bool expanded);
