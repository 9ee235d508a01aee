#pragma once
#include "core/controls/slidermap.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct MyHomePageState;

// Translates a text key of the current language (falling back as the
// localisation layer does).
using Translate = std::function<QString(const QString &key)>;

// What the user touches; a heading is a line of text between controls that
// nothing applies to.
enum class ControlKind { FilterChip, ChoiceChip, Slider, DropDown, TextField, TappableIcon, Heading };

// What a touch does to the state. Every control of the main screen uses one
// of these ten families; sixteen controls add a linked effect, found from the
// family and the bound field (see linkedEffectFor).
enum class HandlerFamily {
    FlagChip,     // field := the chip's new selection
    DisplayChip,  // a set-state that changes nothing: the page is only rebuilt
    InertChip,    // nothing at all, not even a rebuild
    ChoiceChip,   // field := k
    RatingChip,   // field := 0 if it holds k, else k
    Slider,       // field := the slider's value truncated toward zero
    DropDown,     // field := the chosen item's integer value
    NumberField,  // field := the whole number the text denotes, 0 when empty
    DecimalField, // field := the decimal number the text denotes, 0.0 when empty
    CardTap,      // writes "Card tapped." to the console, nothing else
};

// One piece of a label: a translated key, text shown as written, or a figure
// computed from the state when the label is composed.
struct LabelPart {
    enum class Kind { Key, Literal, Figure };
    Kind kind = Kind::Literal;
    QString text;
    std::function<QString(const MyHomePageState &)> figure;
};
using Label = QList<LabelPart>;

LabelPart labelKey(const QString &key);
LabelPart labelLiteral(const QString &text);
LabelPart labelFigure(std::function<QString(const MyHomePageState &)> figure);

// Pieces joined with nothing in between.
QString composeLabel(const Label &label, const MyHomePageState &state, const Translate &tr);

// When a chip is shown selected.
struct SelectionRule {
    enum class Kind {
        Never,
        Always,
        OwnFlag,   // the bound bool field
        Flag,      // another bool field
        Equals,    // an int field (the bound one when none is named) equals k
        Condition, // any predicate of the state
    };
    Kind kind = Kind::Never;
    QString field;
    int k = 0;
    std::function<bool(const MyHomePageState &)> condition;

    static SelectionRule never() { return {}; }
    static SelectionRule always() { return {Kind::Always, {}, 0, {}}; }
    static SelectionRule ownFlag() { return {Kind::OwnFlag, {}, 0, {}}; }
    static SelectionRule flag(const QString &field) { return {Kind::Flag, field, 0, {}}; }
    static SelectionRule equals(const QString &field, int k) { return {Kind::Equals, field, k, {}}; }
    static SelectionRule when(std::function<bool(const MyHomePageState &)> c)
    {
        return {Kind::Condition, {}, 0, std::move(c)};
    }
};

// Where a control stands among its tile's lines (see controlLines).
enum class LineBreak {
    Auto,  // chips share the open chip line; every other kind stands on a line of its own
    Own,   // alone on a line of its own
    Start, // starts a new line, which following Auto chips and Join controls share
    Join,  // joins the current line whatever its kind (a chip beside a slider)
    Beside, // joins the current line and never wraps away from the control before it: it narrows
            // to the room left there (a number field's caption wraps and shrinks), so a chip and
            // its field read as one pair at every width
};
// How the runs of the line a control starts are placed across the tile.
enum class LineAlign { Start, Center };

struct DropDownItem {
    int value = 0;
    Label text;
};

// A control as data: everything a view model needs to draw it and everything
// the dispatcher needs to apply a touch to the state.
struct ControlDescriptor {
    QString id;                   // unique on the page; QML hands it back with the value
    ControlKind kind = ControlKind::FilterChip;
    HandlerFamily family = HandlerFamily::InertChip;
    Label label;
    std::optional<Label> tooltip; // shown above the chip; nullopt: no tooltip
    QString field;                // bound field, by its state name
    QString textField;            // text fields: the state's text control (…controller)
    int constant = 0;             // k of a choice or rating chip
    SliderRange range;
    std::function<SliderRange(const MyHomePageState &)> rangeFromState; // bounds that follow the state
    Label valueText;              // slider value indicator; empty: the field in decimal
    QList<DropDownItem> items;
    int maxLength = 0;            // whole-number fields: most characters
    QString selectedColor;        // "#RRGGBB"; empty: the theme's default
    QString backgroundColor;
    SelectionRule selection;
    std::function<bool(const MyHomePageState &)> shownWhen; // empty: always shown
    LineBreak line = LineBreak::Auto;
    LineAlign align = LineAlign::Start; // of the line this control starts
    int width = 0;     // logical px of a slider, drop-down or field; 0: natural width. Scaled down, never
                       // cut, when wider than the tile.
    int gapBefore = 0; // extra vertical space above the line this control starts
    // A field's caption that only repeats the chip beside it shows only on a
    // line at least this wide (logical px), so a width shows it in every
    // language or in none; 0: the caption always shows.
    int captionFromWidth = 0;
};

// Factories with each family's usual look; callers adjust colours, ids,
// tooltips and conditions afterwards. Default ids are "<family>:<field>[:k]".
ControlDescriptor flagChip(const QString &field, const Label &label);
ControlDescriptor displayChip(const Label &label, const SelectionRule &selection);
ControlDescriptor inertChip(const Label &label, const SelectionRule &selection);
ControlDescriptor choiceChip(const QString &field, int k, const Label &label);
ControlDescriptor ratingChip(const QString &field, int k, const Label &label);
// The Gilded Dreams count chip labelled n (1 to 4) stands for n - 1.
ControlDescriptor gildedDreamCountChip(int n);
ControlDescriptor intSlider(const QString &field, const SliderRange &range, const Label &label);
ControlDescriptor intDropDown(const QString &field, const QList<DropDownItem> &items, const Label &label);
// Items showing their own value, untranslated: first..last.
QList<DropDownItem> numberItems(int first, int last);
ControlDescriptor numberField(const QString &field, const QString &textField, int maxLength, const Label &label);
ControlDescriptor decimalField(const QString &field, const QString &textField, const Label &label);
ControlDescriptor cardTapIcon(const QString &id);

QString familyName(HandlerFamily family);

bool isShown(const ControlDescriptor &control, const MyHomePageState &state);
// A field the rule names that is missing or of another kind reads as unselected.
bool isSelected(const ControlDescriptor &control, const MyHomePageState &state);
SliderRange sliderRange(const ControlDescriptor &control, const MyHomePageState &state);

// A descriptor evaluated against the state: plain values for a view model.
struct ResolvedItem {
    int value = 0;
    QString text;
};

struct ResolvedControl {
    QString id;
    ControlKind kind = ControlKind::FilterChip;
    HandlerFamily family = HandlerFamily::InertChip;
    bool shown = true;
    QString label;
    bool hasTooltip = false;
    QString tooltip;
    bool selected = false;
    QString selectedColor;
    QString backgroundColor;
    SliderRange range;            // for a discrete slider QML runs 0..divisions
    double sliderPosition = 0.0;  // step (discrete) or value (continuous), clamped
    QString valueText;
    QList<ResolvedItem> items;
    int currentIndex = -1;        // item whose value equals the field; -1 when none
    QString text;                 // text fields: the text control's text
    int maxLength = 0;
    int width = 0;
    bool beside = false;          // stays beside the control before it (LineBreak::Beside)
    int captionFromWidth = 0;
};

ResolvedControl resolveControl(const ControlDescriptor &control, const MyHomePageState &state,
                               const Translate &tr);
