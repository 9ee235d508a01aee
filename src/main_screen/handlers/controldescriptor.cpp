/*
 * Describes the page's controls as data and resolves them against a page state into plain values
 * ready to draw. The builders share make(), which sets kind, family, field, label and id, and then
 * add what their family needs. A descriptor names state fields but holds none of their values, so
 * the same one can be resolved again after the state changes. resolveControl does that step: it
 * composes the texts, applies the visibility and selection rules and reads the stored value by
 * field name, with a fallback where the read yields nothing.
 */
#include "controldescriptor.h"

#include "fieldaccess.h"
#include "core/format/format.h"

// The text is both the lookup key and the fallback shown without a translator, so changing its
// spelling changes what is looked up.
LabelPart labelKey(const QString &key)
{
    return {LabelPart::Kind::Key, key, {}};
}

LabelPart labelLiteral(const QString &text)
{
    return {LabelPart::Kind::Literal, text, {}};
}

// The function runs each time the label is composed, possibly long after this call, so it must not
// capture references to locals.
LabelPart labelFigure(std::function<QString(const MyHomePageState &)> figure)
{
    return {LabelPart::Kind::Figure, {}, std::move(figure)};
}

// Parts are joined in order without separators; spaces and brackets have to come from the
// literals. Only keys go through the translator.
QString composeLabel(const Label &label, const MyHomePageState &state, const Translate &tr)
{
    QString out;
    for (const LabelPart &part : label) {
        switch (part.kind) {
        case LabelPart::Kind::Key:
            out += tr ? tr(part.text) : part.text;
            break;
        case LabelPart::Kind::Literal:
            out += part.text;
            break;
        case LabelPart::Kind::Figure:
            if (part.figure)
                out += part.figure(state);
            break;
        }
    }
    return out;
}

// These names begin the control ids, so renaming one changes the id of each control in that family
// that keeps its built id.
QString familyName(HandlerFamily family)
{
    switch (family) {
    case HandlerFamily::FlagChip: return QStringLiteral("flagchip");
    case HandlerFamily::DisplayChip: return QStringLiteral("displaychip");
    case HandlerFamily::InertChip: return QStringLiteral("inertchip");
    case HandlerFamily::ChoiceChip: return QStringLiteral("choicechip");
    case HandlerFamily::RatingChip: return QStringLiteral("ratingchip");
    case HandlerFamily::Slider: return QStringLiteral("slider");
    case HandlerFamily::DropDown: return QStringLiteral("dropdown");
    case HandlerFamily::NumberField: return QStringLiteral("numberfield");
    case HandlerFamily::DecimalField: return QStringLiteral("decimalfield");
    case HandlerFamily::CardTap: return QStringLiteral("cardtap");
    }
    return {};
}

namespace {

ControlDescriptor make(ControlKind kind, HandlerFamily family, const QString &field, const Label &label)
{
    ControlDescriptor c;
    c.kind = kind;
    c.family = family;
    c.field = field;
    c.label = label;
    // Gives for example "slider:resonantwavesstack". Without a field it ends in the colon, and the
    // caller has to append or replace something to make it unique.
    c.id = familyName(family) + u':' + field;
    return c;
}

// Uses the untranslated text, so ids don't depend on the language. Parts made by labelFigure have
// no text and add nothing.
QString labelKeyText(const Label &label)
{
    QString out;
    for (const LabelPart &part : label)
        out += part.text;
    return out;
}

} // namespace

// The id comes from the field alone: two chips for one flag get equal ids unless the caller
// changes one.
ControlDescriptor flagChip(const QString &field, const Label &label)
{
    ControlDescriptor c = make(ControlKind::FilterChip, HandlerFamily::FlagChip, field, label);
    c.tooltip = label;
    c.selection = SelectionRule::ownFlag();
    return c;
}

// Has no field of its own, so the caller must say when it appears selected, and the label text
// makes the id distinct.
ControlDescriptor displayChip(const Label &label, const SelectionRule &selection)
{
    ControlDescriptor c = make(ControlKind::FilterChip, HandlerFamily::DisplayChip, {}, label);
    c.id += labelKeyText(label);
    c.tooltip = label;
    c.selection = selection;
    return c;
}

ControlDescriptor inertChip(const Label &label, const SelectionRule &selection)
{
    ControlDescriptor c = make(ControlKind::FilterChip, HandlerFamily::InertChip, {}, label);
    c.id += labelKeyText(label);
    c.tooltip = label;
    c.selection = selection;
    return c;
}

// Several chips share one field, each standing for one value. The value therefore goes into the
// id, and the chip is selected while the field equals k.
ControlDescriptor choiceChip(const QString &field, int k, const Label &label)
{
    ControlDescriptor c = make(ControlKind::ChoiceChip, HandlerFamily::ChoiceChip, field, label);
    c.constant = k;
    c.id += u':' + QString::number(k);
    c.selection = SelectionRule::equals(field, k);
    return c;
}

// Differs from choiceChip only in its family, which also keeps the ids apart when field and k are
// the same.
ControlDescriptor ratingChip(const QString &field, int k, const Label &label)
{
    ControlDescriptor c = make(ControlKind::ChoiceChip, HandlerFamily::RatingChip, field, label);
    c.constant = k;
    c.id += u':' + QString::number(k);
    c.selection = SelectionRule::equals(field, k);
    return c;
}

ControlDescriptor gildedDreamCountChip(int n)
{
    // The field counts from zero while the label counts from one: the chip labelled 1 stands for
    // the stored value 0.
    return choiceChip(QStringLiteral("glideddream4pccount"), n - 1,
                      {labelLiteral(formatInt(n))});
}

ControlDescriptor intSlider(const QString &field, const SliderRange &range, const Label &label)
{
    ControlDescriptor c = make(ControlKind::Slider, HandlerFamily::Slider, field, label);
    c.range = range;
    return c;
}

ControlDescriptor intDropDown(const QString &field, const QList<DropDownItem> &items, const Label &label)
{
    ControlDescriptor c = make(ControlKind::DropDown, HandlerFamily::DropDown, field, label);
    c.items = items;
    return c;
}

// Both ends are included: 1 and 3 give three items. If first is greater than last the list is
// empty.
QList<DropDownItem> numberItems(int first, int last)
{
    QList<DropDownItem> items;
    for (int v = first; v <= last; ++v)
        items.append({v, {labelLiteral(formatInt(v))}});
    return items;
}

// Names two fields: field identifies the control, while the text shown by resolveControl is read
// from textField.
ControlDescriptor numberField(const QString &field, const QString &textField, int maxLength, const Label &label)
{
    ControlDescriptor c = make(ControlKind::TextField, HandlerFamily::NumberField, field, label);
    c.textField = textField;
    c.maxLength = maxLength;
    return c;
}

ControlDescriptor decimalField(const QString &field, const QString &textField, const Label &label)
{
    ControlDescriptor c = make(ControlKind::TextField, HandlerFamily::DecimalField, field, label);
    c.textField = textField;
    return c;
}

ControlDescriptor cardTapIcon(const QString &id)
{
    ControlDescriptor c = make(ControlKind::TappableIcon, HandlerFamily::CardTap, {}, {});
    // Without a field each icon would get the id "cardtap:", so the caller supplies the whole id.
    c.id = id;
    return c;
}

bool isShown(const ControlDescriptor &control, const MyHomePageState &state)
{
    // A control without a condition is shown; the test also keeps an empty function from being
    // called, which would throw.
    return !control.shownWhen || control.shownWhen(state);
}

bool isSelected(const ControlDescriptor &control, const MyHomePageState &state)
{
    const SelectionRule &rule = control.selection;
    switch (rule.kind) {
    case SelectionRule::Kind::Never:
        return false;
    case SelectionRule::Kind::Always:
        return true;
    case SelectionRule::Kind::OwnFlag:
        return readBoolField(state, control.field).value_or(false);
    case SelectionRule::Kind::Flag:
        return readBoolField(state, rule.field).value_or(false);
    case SelectionRule::Kind::Equals: {
        // An empty field in the rule means the control's own field. If no integer can be read the
        // result is false, even when k is 0.
        const std::optional<int> v = readIntField(state, rule.field.isEmpty() ? control.field : rule.field);
        return v && *v == rule.k;
    }
    case SelectionRule::Kind::Condition:
        return rule.condition && rule.condition(state);
    }
    return false;
}

SliderRange sliderRange(const ControlDescriptor &control, const MyHomePageState &state)
{
    // A range computed from the state takes precedence over the fixed one.
    return control.rangeFromState ? control.rangeFromState(state) : control.range;
}

ResolvedControl resolveControl(const ControlDescriptor &control, const MyHomePageState &state,
                               const Translate &tr)
{
    ResolvedControl r;
    r.id = control.id;
    r.kind = control.kind;
    r.family = control.family;
    // A hidden control is still resolved in full; the caller has to look at shown.
    r.shown = isShown(control, state);
    r.label = composeLabel(control.label, state, tr);
    r.hasTooltip = control.tooltip.has_value();
    if (control.tooltip)
        r.tooltip = composeLabel(*control.tooltip, state, tr);
    r.selected = isSelected(control, state);
    r.selectedColor = control.selectedColor;
    r.backgroundColor = control.backgroundColor;
    r.maxLength = control.maxLength;
    r.width = control.width;
    r.beside = control.line == LineBreak::Beside;
    r.captionFromWidth = control.captionFromWidth;

    switch (control.kind) {
    case ControlKind::Slider: {
        r.range = sliderRange(control, state);
        const std::optional<int> stored = readIntField(state, control.field);
        // If no value can be read, the thumb goes to the start of the range and the default value
        // text stays empty, so no invented number appears.
        r.sliderPosition = sliderThumbPosition(r.range, stored ? double(*stored) : r.range.from);
        r.valueText = control.valueText.isEmpty()
                          ? (stored ? formatInt(*stored) : QString())
                          : composeLabel(control.valueText, state, tr);
        break;
    }
    case ControlKind::DropDown: {
        const std::optional<int> stored = readIntField(state, control.field);
        for (const DropDownItem &item : control.items) {
            // The index is taken before the item is appended, so it equals the item's position: a
            // stored 2 among 1, 2, 3 gives 1. The test for a negative index lets the first of
            // several equal values win.
            if (stored && item.value == *stored && r.currentIndex < 0)
                r.currentIndex = int(r.items.size());
            r.items.append({item.value, composeLabel(item.text, state, tr)});
        }
        break;
    }
    case ControlKind::TextField:
        r.text = readTextField(state, control.textField).value_or(QString());
        break;
    default:
        break;
    }
    return r;
}
