#pragma once
#include "core/bars/bars.h"
#include "core/i18n/localization.h"
#include "core/models/keyedlistmodel.h"

#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

struct MyHomePageState;

// One entry of a damage panel: a damage block, a group tile (title block,
// the group's other entries below), a line of text over an unscaled bar, or
// a blank gap. Keys stay the same while the entry stands for the same thing.
struct DamagePanelItem {
    enum class Kind { Block, Tile, Text, Gap };
    Kind kind = Kind::Block;
    QString key;
    DamageBlock block;                     // Block; a Tile's title
    std::vector<DamageBlock> titleBelow;   // Tile: a title's further rows, under `block`
    std::vector<DamagePanelItem> children; // Tile
    QString text;                          // Text: black
    double barLength = 0.0;                // Text: pixels, no bar scale
    QString barColour;
    double gapHeight = 10.0;               // Gap
    bool operator==(const DamagePanelItem &) const = default;
};

struct DamagePanel {
    QString title;
    std::vector<DamagePanelItem> items;
};

// One value line of a reaction block: caption (black), value text and bar in
// the reaction's colour; the bar is damage / 50 pixels whatever the bar scale.
struct ReactionLine {
    QString key;
    QString caption;
    QString value;
    QString colour;
    double length = 0.0;
    bool operator==(const ReactionLine &) const = default;
};

struct ReactionBlock {
    QString key;
    QString label; // black
    std::vector<ReactionLine> lines;
    bool scrolls = false; // scrolls sideways when wider than the panel
    bool operator==(const ReactionBlock &) const = default;
};

struct DamagePanels {
    DamageBlockCaptions captions;
    DamagePanel normal;
    DamagePanel skill;
    std::optional<DamagePanel> burst; // none for characters without a burst panel
    QString reactionsTitle;
    std::vector<ReactionBlock> reactions;
};

// Whether the "Elemental Burst Panel" stands for the character.
bool hasBurstPanel(QStringView character);

// The rows of the chosen weapon's own procs, each under its condition, as
// they close the "Normal ATK DMG Panel".
std::vector<DamagePanelItem> weaponProcItems(const MyHomePageState &s, const Translations &tr);

// The reactions panel's blocks, in their order.
std::vector<ReactionBlock> reactionBlocks(const MyHomePageState &s, const Translations &tr);

// The four damage panels from the finished state.
DamagePanels damagePanels(const MyHomePageState &s, const Translations &tr);

// ---- Keyed rows for QML ----

// Roles of a damage panel's list (tile children use the same roles; a
// tile's further title rows, "titleBelow", the block roles).
const QStringList &damagePanelRoles();
void prepareDamagePanelModel(KeyedListModel &model);
// A tile is published open when its key is in `expanded`; a closed tile
// publishes no children (they are not drawn, so they cost nothing).
std::vector<KeyedRow> damagePanelRows(const std::vector<DamagePanelItem> &items, const QSet<QString> &expanded);

const QStringList &reactionBlockRoles();
void prepareReactionBlockModel(KeyedListModel &model);
std::vector<KeyedRow> reactionBlockRows(const std::vector<ReactionBlock> &blocks);
