/*
 * Gathers title and rows for one piece's sub-stat editor, taking each value, label and slider
 * position from the sub-stat functions.
 */
#include "equipment/substats/substateditorview.h"

#include "core/i18n/localization.h"
#include "equipment/substats/substats.h"

SubStatEditorView subStatEditorView(const MyHomePageState &s, int piece, const Translations &tr)
{
    SubStatEditorView view;
    view.title = tr.tr(QStringLiteral("Set artifact stats:"));
    // Row 0 exists for every valid piece, so this tests the piece number alone; the title is
    // already set.
    if (!validSubStat(piece, 0))
        return view;
    const auto table = subStatRows();
    for (int row = 0; row < kSubStatRows; ++row) {
        const SubStatRow &rowDef = table[size_t(row)];
        view.rows.push_back({rowDef.field, subStatOn(s, piece, row).value_or(false), subStatLabel(s, piece, row, tr),
                             subStatValueText(s, piece, row), rowDef.maximum, subStatSliderPosition(s, piece, row)});
    }
    return view;
}
