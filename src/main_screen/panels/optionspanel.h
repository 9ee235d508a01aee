#pragma once
#include "main_screen/panels/controlrows.h"

#include <QString>
#include <functional>
#include <vector>

struct MyHomePageState;

// One line of an options tile: a wrapping row of controls (key = "line:" + the
// first control's id), its runs placed at the start or centred, with extra
// space above it. The first control of a line gives its alignment and gap.
struct ControlLine {
    QString key;
    std::vector<KeyedRow> controls; // control rows, roles controlRoles()
    QString align = QStringLiteral("start"); // "start" or "center"
    int gapBefore = 0;
};

// Groups the shown controls into lines by their LineBreak, recording every
// descriptor in the table. Consecutive Auto chips share a line; any other Auto
// control, and an Own one, stands alone; Start opens a line that Auto chips
// and Join controls after it share; Join always joins the line before it
// (the first line of a tile is placed as Auto).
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

// Whether a tile is open: its key and whether it is open before the user
// touches it.
using TileOpen = std::function<bool(const QString &key, bool initiallyExpanded)>;

// The "Options Panel" box: "Character", "Weapon", "Artifact" (open at first),
// "Usual Buffs", "Manual Adjusts" (closed) and, only while the custom character
// is current, its own tile (closed). With `open`, a closed tile has no lines:
// its controls are only recorded in the table, nothing is resolved for it.
OptionsPanelView optionsPanel(const MyHomePageState &state, const Translate &tr, ControlTable &table,
                              const TileOpen &open = {});

// Role names of the tile list (key is the model's own role): title, expanded,
// lines (child model with the roles controlLineRoles(); "controls" is itself a
// child model with controlRoles()).
const QStringList &optionsTileRoles();
const QStringList &controlLineRoles();
void prepareOptionsTileModel(KeyedListModel &model);
// A line as a keyed row of controlLineRoles().
KeyedRow controlLineRow(const ControlLine &line);
// A tile as a keyed row; expanded is the tile's current open state.
KeyedRow optionsTileRow(const OptionsTile &tile, bool expanded);
