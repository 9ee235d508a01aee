/*
 * Turns lists of control descriptors into the option tiles and, for display, into keyed rows.
 * optionsPanel makes one tile per group and hands its controls to controlLines, which resolves
 * them against the state and packs them into lines; optionsTileRow and controlLineRow then nest
 * those lines as child rows. prepareOptionsTileModel declares the same nesting, and the row
 * builders fill values in the order of the role lists, so these have to change together. The
 * ControlTable is filled along the way and learns of a control even when it isn't displayed.
 */
#include "main_screen/panels/optionspanel.h"

#include "core/state/state.h"
#include "main_screen/characters/charactertile.h"
#include "main_screen/characters/diy.h"
#include "main_screen/options/equipmenttiles.h"
#include "main_screen/panels/manualadjuststile.h"
#include "main_screen/panels/usualbuffstile.h"

namespace {

bool isChip(ControlKind kind)
{
    return kind == ControlKind::FilterChip || kind == ControlKind::ChoiceChip;
}

OptionsTile tile(const QString &key, const QString &titleKey, bool open, const Translate &tr)
{
    return {key, tr(titleKey), open, {}};
}

} // namespace

std::vector<ControlLine> controlLines(const std::vector<ControlDescriptor> &controls, const MyHomePageState &state,
                                      const Translate &tr, ControlTable &table)
{
    std::vector<ControlLine> lines;
    bool lineOpen = false; // the last line takes further Auto chips
    for (const ControlDescriptor &d : controls) {
        // Recorded before the shown test, so hidden controls reach the table too.
        table.record(d);
        const ResolvedControl r = resolveControl(d, state, tr);
        if (!r.shown)
            continue;
        bool joins = false;
        // A Join with no line before it is placed as Auto; Beside joins as Join does.
        const LineBreak asked = d.line == LineBreak::Beside ? LineBreak::Join : d.line;
        // Without this fallback a leading Join would reach lines.back() on an empty list. The list
        // is still empty if the earlier controls were hidden, so this goes by what is shown.
        const LineBreak rule = asked == LineBreak::Join && lines.empty() ? LineBreak::Auto : asked;
        switch (rule) {
        case LineBreak::Auto:
            // Reads lineOpen before the next step changes it: chip, chip, slider, chip gives three
            // lines, as the slider closes the first one and takes no chips itself.
            joins = isChip(d.kind) && lineOpen;
            lineOpen = isChip(d.kind);
            break;
        case LineBreak::Own:
            lineOpen = false;
            break;
        case LineBreak::Start:
            lineOpen = true;
            break;
        case LineBreak::Join:
        case LineBreak::Beside:
            joins = true; // the line keeps whether it takes chips
            break;
        }
        if (!joins) {
            ControlLine line{QStringLiteral("line:") + d.id, {}};
            line.align = d.align == LineAlign::Center ? QStringLiteral("center") : QStringLiteral("start");
            line.gapBefore = d.gapBefore;
            lines.push_back(std::move(line));
        }
        lines.back().controls.push_back(controlRow(r));
    }
    return lines;
}

OptionsPanelView optionsPanel(const MyHomePageState &state, const Translate &tr, ControlTable &table,
                              const TileOpen &open)
{
    OptionsPanelView view;
    view.title = tr(QStringLiteral("Options Panel"));
    auto add = [&](const QString &key, const QString &titleKey, bool initiallyOpen,
                   const std::vector<ControlDescriptor> &controls) {
        // The tile goes in before the open test so that a closed one still shows its title.
        view.tiles.push_back(tile(key, titleKey, initiallyOpen, tr));
        // With no open callback each tile counts as open, whatever its initial state.
        if (!open || open(key, initiallyOpen)) {
            view.tiles.back().lines = controlLines(controls, state, tr, table);
            return;
        }
        for (const ControlDescriptor &d : controls)
            table.record(d);
    };
    add(QStringLiteral("character"), QStringLiteral("Character"), true, characterTileControls());
    // Filled by the weapon, set, team-buff and manual-adjustment options.
    add(QStringLiteral("weapon"), QStringLiteral("Weapon"), true, weaponTileControls());
    add(QStringLiteral("artifact"), QStringLiteral("Artifact"), true, artifactTileControls());
    add(QStringLiteral("usualBuffs"), QStringLiteral("Usual Buffs"), false, usualBuffsControls());
    add(QStringLiteral("manualAdjusts"), QStringLiteral("Manual Adjusts"), false, manualAdjustsControls());
    if (state.currentcharacter == u"diy")
        add(QStringLiteral("diy"), QStringLiteral("diy"), false, diyTileControls());
    return view;
}

const QStringList &optionsTileRoles()
{
    static const QStringList roles{QStringLiteral("title"), QStringLiteral("expanded"), QStringLiteral("lines")};
    return roles;
}

const QStringList &controlLineRoles()
{
    static const QStringList roles{QStringLiteral("controls"), QStringLiteral("align"), QStringLiteral("gapBefore")};
    return roles;
}

void prepareOptionsTileModel(KeyedListModel &model)
{
    // Child roles are set by role name, one call for each nesting level: lines inside a tile,
    // controls inside a line.
    model.setChildRoles(QStringLiteral("lines"), controlLineRoles());
    model.setChildRoles(QStringLiteral("controls"), controlRoles());
}

KeyedRow controlLineRow(const ControlLine &line)
{
    return {line.key, {QVariant::fromValue(KeyedRows{line.controls}), line.align, line.gapBefore}};
}

KeyedRow optionsTileRow(const OptionsTile &tile, bool expanded)
{
    KeyedRows lines;
    for (const ControlLine &line : tile.lines)
        lines.rows.push_back(controlLineRow(line));
    return {tile.key, {tile.title, expanded, QVariant::fromValue(lines)}};
}
