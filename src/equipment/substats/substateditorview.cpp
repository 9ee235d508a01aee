#include "equipment/substats/substateditorview.h"

#include "core/i18n/localization.h"
#include "equipment/substats/substats.h"

SubStatEditorView subStatEditorView(const MyHomePageState &s, int piece, const Translations &tr)
{
    SubStatEditorView view;
    view.title = tr.tr(QStringLiteral("Set artifact stats:"));
    if (!validSubStat(piece, 0))
        return view;
    const auto specs = subStatRows();
    for (int row = 0; row < kSubStatRows; ++row) {
        const SubStatRow &spec = specs[size_t(row)];
        view.rows.push_back({spec.field, subStatOn(s, piece, row).value_or(false), subStatLabel(s, piece, row, tr),
                             subStatValueText(s, piece, row), spec.maximum, subStatSliderPosition(s, piece, row)});
    }
    return view;
}
