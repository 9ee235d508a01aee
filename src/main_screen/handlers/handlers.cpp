/*
 * Applies a touch on a control to the page state and reports the outcome as a value. applyControl
 * checks that the control's kind and family agree, turns the loose QVariant into a typed value
 * where the family needs one, and calls that family's handler. Handlers that store do so through
 * setState, which runs field writes in order and asks for one rebuild when all succeed.
 * linkedEffectFor tells the flag, choice and slider handlers whether the bound field brings
 * further stores. Text fields pass their input rule first, and the handler then reads the number
 * from the resulting text.
 */
#include "handlers.h"

#include "fieldaccess.h"
#include "textrules.h"

#include <QMetaType>
#include <cmath>
#include <limits>

namespace {

DispatchResult failed(const QString &error)
{
    DispatchResult r;
    r.error = error;
    return r;
}

DispatchResult rebuilt()
{
    DispatchResult r;
    r.rebuild = true;
    return r;
}

// Runs the stores of one set-state action in order; the first failing store
// ends it, keeping what was stored before (nothing is undone).
template <class... Stores>
DispatchResult setState(Stores &&...stores)
{
    // The comma fold calls the stores from left to right, so a later store sees the state the
    // earlier ones left. Once error is filled, the remaining stores are skipped.
    QString error;
    ((error.isEmpty() ? (void)(error = stores()) : (void)0), ...);
    return error.isEmpty() ? rebuilt() : failed(error);
}

const QString kDeathmatch1 = QStringLiteral("deathmatchpassive1On");
const QString kDeathmatch2 = QStringLiteral("deathmatchpassive2On");

// Switches on the stored type because QVariant's own conversions are lenient: a string "3" or a
// bool would convert to a number, but here both give nothing.
std::optional<int> wholeNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toInt();
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        // Compared in 64 bits before narrowing: a LongLong of 3000000000 gives nothing instead of
        // a wrapped int.
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(v);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // QML numbers arrive as doubles; a whole one is an integer item.
        const double d = value.toDouble();
        // Must come before the cast, since converting a double outside int's range is undefined.
        // 3.0 passes and gives 3; 2.5, NaN and 3e9 give nothing.
        if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min()
            || d > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(d);
    }
    default:
        return std::nullopt;
    }
}

// As strict about type as wholeNumber, but fractions are kept, because a continuous slider reports
// them.
std::optional<double> realNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

// Guards against a descriptor whose kind and family were set apart from each other. The switch has
// no default, so a family without a case ends at the final false and is refused.
bool kindFits(ControlKind kind, HandlerFamily family)
{
    switch (family) {
    case HandlerFamily::FlagChip:
    case HandlerFamily::DisplayChip:
    case HandlerFamily::InertChip:
        return kind == ControlKind::FilterChip;
    case HandlerFamily::ChoiceChip:
    case HandlerFamily::RatingChip:
        return kind == ControlKind::ChoiceChip;
    case HandlerFamily::Slider:
        return kind == ControlKind::Slider;
    case HandlerFamily::DropDown:
        return kind == ControlKind::DropDown;
    case HandlerFamily::NumberField:
    case HandlerFamily::DecimalField:
        return kind == ControlKind::TextField;
    case HandlerFamily::CardTap:
        return kind == ControlKind::TappableIcon;
    }
    return false;
}

DispatchResult applyTextControl(MyHomePageState &state, const ControlDescriptor &control,
                                const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return failed(QStringLiteral("%1 expects a text").arg(control.id));
    // The old text is needed by both rules: they compare with it to detect a change and return it
    // when they refuse an edit.
    const std::optional<QString> before = readTextField(state, control.textField);
    if (!before)
        return failed(QStringLiteral("unknown text control %1").arg(control.textField));
    const QString typed = value.toString();
    const TextEdit edit = control.family == HandlerFamily::NumberField
                              ? applyDigitRule(*before, typed, control.maxLength)
                              : applyDecimalRule(*before, typed);
    // No store and no rebuild, yet fieldText is still set so the field can drop what the rule
    // rejected: typing "a" after "12" in a whole-number field reports "12".
    if (!edit.changed) {
        DispatchResult r;
        r.fieldText = edit.text;
        return r;
    }
    // The field keeps the text as the rule left it; the handler stores the number.
    if (QString error = writeTextField(state, control.textField, edit.text); !error.isEmpty())
        return failed(error);
    DispatchResult r = control.family == HandlerFamily::NumberField
                           ? numberfieldhandler(state, control.field, edit.text)
                           : decimalfieldhandler(state, control.field, edit.text);
    // Set even when the number could not be stored, because the text control already holds this
    // text by now.
    r.fieldText = edit.text;
    return r;
}

} // namespace

// Matches exact field names within one family, so the same field bound to another family gets no
// linked effect. An effect returned here also needs its own branch in the handler; without one,
// only the bound field is stored.
LinkedEffect linkedEffectFor(HandlerFamily family, QStringView field)
{
    switch (family) {
    case HandlerFamily::FlagChip:
        if (field == u"goroue3On")
            return LinkedEffect::GorouThreeGeo;
        if (field == u"dendro2p1On" || field == u"dendro2p2On")
            return LinkedEffect::DendroPart;
        if (field == u"dendro2On")
            return LinkedEffect::DendroOff;
        if (field == kDeathmatch1 || field == kDeathmatch2)
            return LinkedEffect::DeathmatchPair;
        if (field == u"ayatoc2On")
            return LinkedEffect::AyatoC2;
        if (field == u"yaec2On")
            return LinkedEffect::YaeC2;
        return LinkedEffect::None;
    case HandlerFamily::ChoiceChip:
        return field == u"primordialjadewingedspearstack" ? LinkedEffect::PrimordialStack
                                                          : LinkedEffect::None;
    case HandlerFamily::Slider:
        return field == u"adaptwitheasetime" ? LinkedEffect::AdaptWithEase : LinkedEffect::None;
    default:
        return LinkedEffect::None;
    }
}

DispatchResult flagchiphandler(MyHomePageState &state, QStringView field, bool selected)
{
    // Captures by reference, which holds because setState runs the store before this function
    // returns.
    auto own = [&] { return writeBoolField(state, field, selected); };
    switch (linkedEffectFor(HandlerFamily::FlagChip, field)) {
    case LinkedEffect::GorouThreeGeo:
        // Works one way only: clearing goroue3On leaves goroue1On as it was.
        return setState(own, [&] {
            return selected ? writeBoolField(state, u"goroue1On", true) : QString();
        });
    case LinkedEffect::DendroPart:
        // A part needs dendro2On, so selecting it switches that on; clearing a part touches
        // neither dendro2On nor the other part.
        return setState(own, [&] {
            return selected ? writeBoolField(state, u"dendro2On", true) : QString();
        });
    case LinkedEffect::DendroOff:
        // The reverse of the part rule: clearing dendro2On clears both parts, while setting it
        // leaves them alone.
        return setState(
            own,
            [&] { return selected ? QString() : writeBoolField(state, u"dendro2p1On", false); },
            [&] { return selected ? QString() : writeBoolField(state, u"dendro2p2On", false); });
    case LinkedEffect::DeathmatchPair:
        return pairedflagchiphandler(state, field, selected);
    case LinkedEffect::AyatoC2:
        // The number is stored first and whatever the new selection is, so deselecting the chip
        // also puts the stack at 4. If that store fails, the flag keeps its old value.
        return setState([&] { return writeIntField(state, u"namisenstack", 4); }, own);
    case LinkedEffect::YaeC2:
        // Same order as above: the level becomes 3 on selecting and on deselecting alike.
        return setState([&] { return writeIntField(state, u"sesshousakuralv", 3); }, own);
    default:
        return setState(own);
    }
}

// After success the two flags are opposites, so switching one off switches the other on. An
// unpaired field is refused before anything is stored.
DispatchResult pairedflagchiphandler(MyHomePageState &state, QStringView field, bool selected)
{
    QString other;
    if (field == kDeathmatch1)
        other = kDeathmatch2;
    else if (field == kDeathmatch2)
        other = kDeathmatch1;
    else
        return failed(QStringLiteral("%1 has no paired flag").arg(field));
    return setState([&] { return writeBoolField(state, field, selected); },
                    [&] { return writeBoolField(state, other, !selected); });
}

DispatchResult displaychiphandler(MyHomePageState &)
{
    return rebuilt();
}

DispatchResult inertchiphandler()
{
    return {};
}

DispatchResult choicechiphandler(MyHomePageState &state, QStringView field, int k)
{
    // Only k is passed on, because the stack handler names both of its fields itself.
    if (linkedEffectFor(HandlerFamily::ChoiceChip, field) == LinkedEffect::PrimordialStack)
        return stackflagchiphandler(state, k);
    return setState([&] { return writeIntField(state, field, k); });
}

// The flag is written for every k, not just for 7: going from 7 to 6 stores 6 and clears the flag.
DispatchResult stackflagchiphandler(MyHomePageState &state, int k)
{
    return setState(
        [&] { return writeIntField(state, u"primordialjadewingedspearstack", k); },
        [&] { return writeBoolField(state, u"primordialjadewingedspearpassive2On", k == 7); });
}

DispatchResult ratingchiphandler(MyHomePageState &state, QStringView field, int k)
{
    return setState([&] {
        // Read when the action runs, not when the chip was built.
        const std::optional<int> current = readIntField(state, field);
        if (!current)
            return QStringLiteral("%1 is no integer field").arg(field);
        // Tapping the rating already held clears it: with k = 3, a field holding 3 becomes 0 and
        // one holding 2 becomes 3.
        return writeIntField(state, field, *current == k ? 0 : k);
    });
}

DispatchResult sliderhandler(MyHomePageState &state, QStringView field, double value)
{
    // Converted before any store, so a value that cannot be truncated changes nothing.
    const std::optional<int> t = truncateSliderValue(value);
    if (!t)
        return failed(QStringLiteral("%1 cannot store the slider value").arg(field));
    auto own = [&] { return writeIntField(state, field, *t); };
    if (linkedEffectFor(HandlerFamily::Slider, field) == LinkedEffect::AdaptWithEase)
        return setState(own, [&] {
            // Uses the truncated value, so both fields agree: a slider at 4.7 stores 4 and then
            // 1.0 + 3.5 * 4 = 15.0.
            return writeDoubleField(state, u"adaptwitheasedmgpercent", 1.0 + 3.5 * *t);
        });
    return setState(own);
}

DispatchResult dropdownhandler(MyHomePageState &state, QStringView field, const QVariant &item)
{
    const std::optional<int> value = wholeNumber(item);
    if (!value)
        return failed(QStringLiteral("%1: the chosen item is no integer").arg(field));
    return setState([&] { return writeIntField(state, field, *value); });
}

DispatchResult numberfieldhandler(MyHomePageState &state, QStringView field, const QString &text)
{
    // readWholeText gives 0 for an empty text, so clearing the field stores 0 and is no error.
    return setState([&] { return writeIntField(state, field, readWholeText(text)); });
}

DispatchResult decimalfieldhandler(MyHomePageState &state, QStringView field, const QString &text)
{
    return setState([&] { return writeDoubleField(state, field, readDecimalText(text)); });
}

DispatchResult cardtaphandler()
{
    DispatchResult r;
    r.consoleLine = QStringLiteral("Card tapped.");
    return r;
}

DispatchResult applyControl(MyHomePageState &state, const ControlDescriptor &control,
                            const QVariant &value)
{
    // Checked before anything is read or stored, so a mismatched descriptor leaves the state
    // untouched.
    if (!kindFits(control.kind, control.family))
        return failed(QStringLiteral("%1: a %2 handler does not fit this control")
                          .arg(control.id, familyName(control.family)));
    switch (control.family) {
    case HandlerFamily::FlagChip: {
        // Without a value, the new selection is the opposite of what the chip's selection rule
        // yields now, which need not be the bound field. A valid value replaces it but must be a
        // real bool; a number is refused.
        bool selected = !isSelected(control, state);
        if (value.isValid()) {
            if (value.typeId() != QMetaType::Bool)
                return failed(QStringLiteral("%1 expects a bool").arg(control.id));
            selected = value.toBool();
        }
        return flagchiphandler(state, control.field, selected);
    }
    case HandlerFamily::DisplayChip:
        return displaychiphandler(state);
    case HandlerFamily::InertChip:
        return inertchiphandler();
    case HandlerFamily::ChoiceChip:
        return choicechiphandler(state, control.field, control.constant);
    case HandlerFamily::RatingChip:
        return ratingchiphandler(state, control.field, control.constant);
    case HandlerFamily::Slider: {
        const std::optional<double> input = realNumber(value);
        // The range is resolved against the current state, since a slider's bounds may follow
        // other fields and the input has meaning only within them.
        const std::optional<double> reported =
            input ? sliderValueFromInput(sliderRange(control, state), *input) : std::nullopt;
        if (!reported)
            return failed(QStringLiteral("%1 expects a number").arg(control.id));
        return sliderhandler(state, control.field, *reported);
    }
    case HandlerFamily::DropDown:
        return dropdownhandler(state, control.field, value);
    case HandlerFamily::NumberField:
    case HandlerFamily::DecimalField:
        return applyTextControl(state, control, value);
    case HandlerFamily::CardTap:
        return cardtaphandler();
    }
    return failed(QStringLiteral("unknown handler family"));
}
