/*
 * Turns control descriptors into keyed rows for a list model. Each descriptor is recorded in the
 * table, resolved against the state and, if shown, flattened into a list of values. Those values
 * carry no names, so their order must match controlRoles exactly.
 */
#include "main_screen/panels/controlrows.h"

namespace {
QString kindName(ControlKind kind)
{
    switch (kind) {
    case ControlKind::FilterChip: return QStringLiteral("filterChip");
    case ControlKind::ChoiceChip: return QStringLiteral("choiceChip");
    case ControlKind::Slider: return QStringLiteral("slider");
    case ControlKind::DropDown: return QStringLiteral("dropDown");
    case ControlKind::TextField: return QStringLiteral("textField");
    case ControlKind::TappableIcon: return QStringLiteral("icon");
    case ControlKind::Heading: return QStringLiteral("heading");
    }
    // Reached only by a value outside the listed kinds.
    return {};
}
} // namespace

const QStringList &controlRoles()
{
    // A new role needs its value at the same position in controlRow; otherwise the roles after it
    // read the wrong values.
    static const QStringList roles{
        QStringLiteral("kind"),       QStringLiteral("label"),         QStringLiteral("tooltip"),
        QStringLiteral("selected"),   QStringLiteral("selectedColor"), QStringLiteral("backgroundColor"),
        QStringLiteral("from"),       QStringLiteral("to"),            QStringLiteral("divisions"),
        QStringLiteral("position"),   QStringLiteral("valueText"),     QStringLiteral("items"),
        QStringLiteral("currentIndex"), QStringLiteral("text"),        QStringLiteral("maxLength"),
        QStringLiteral("decimal"),    QStringLiteral("itemValues"),    QStringLiteral("width"),
        QStringLiteral("beside"),     QStringLiteral("captionFromWidth"),
    };
    return roles;
}

KeyedRow controlRow(const ResolvedControl &c)
{
    QStringList items;
    // Filled in the same loop as the texts, so one index serves both lists.
    QVariantList itemValues; // what a drop-down hands back for each item
    for (const ResolvedItem &item : c.items) {
        items.append(item.text);
        itemValues.append(item.value);
    }
    return {c.id,
            {kindName(c.kind), c.label, c.hasTooltip ? c.tooltip : QString(), c.selected, c.selectedColor,
             c.backgroundColor, c.range.from, c.range.to, c.range.divisions, c.sliderPosition, c.valueText, items,
             c.currentIndex, c.text, c.maxLength, c.family == HandlerFamily::DecimalField, itemValues, c.width, c.beside,
             c.captionFromWidth}};
}

std::vector<KeyedRow> controlRows(const std::vector<ControlDescriptor> &controls, const MyHomePageState &state,
                                  const Translate &tr, ControlTable &table)
{
    std::vector<KeyedRow> rows;
    for (const ControlDescriptor &d : controls) {
        // Recording comes before the shown test, so a table that isn't kept also holds the
        // controls that are hidden at the moment.
        table.record(d);
        const ResolvedControl r = resolveControl(d, state, tr);
        if (r.shown)
            rows.push_back(controlRow(r));
    }
    return rows;
}
