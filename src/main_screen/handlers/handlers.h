#pragma once
#include "controldescriptor.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>

struct MyHomePageState;

// What applying a control did. A handler either makes one set-state call
// (rebuild wanted) or does nothing; errors are values, and stores made before
// an error stay, as with an action that fails inside set-state.
struct DispatchResult {
    bool rebuild = false;              // a set-state call was made: rebuild once
    QString error;                     // empty when all went well
    std::optional<QString> fieldText;  // text fields: what the field must show now
    QString consoleLine;               // a line for the console (the card tap)

    bool ok() const { return error.isEmpty(); }
};

// Second stores that some handlers make, in the same set-state call.
enum class LinkedEffect {
    None,
    GorouThreeGeo,   // goroue3On := b; if b, goroue1On := true
    DendroPart,      // dendro2p1On or dendro2p2On := b; if b, dendro2On := true
    DendroOff,       // dendro2On := b; if not b, both parts := false
    DeathmatchPair,  // own flag := b, the other Deathmatch flag := not b
    PrimordialStack, // primordialjadewingedspearstack := k; passive2 := (k == 7)
    AyatoC2,         // namisenstack := 4, then ayatoc2On := b
    YaeC2,           // sesshousakuralv := 3, then yaec2On := b
    AdaptWithEase,   // adaptwitheasetime := t; adaptwitheasedmgpercent := 1.0 + 3.5 t
};

LinkedEffect linkedEffectFor(HandlerFamily family, QStringView field);

// The handler families, as pure functions of the state. Each set-state family
// reports rebuild = true unless the store fails.
DispatchResult flagchiphandler(MyHomePageState &state, QStringView field, bool selected);
DispatchResult pairedflagchiphandler(MyHomePageState &state, QStringView field, bool selected);
DispatchResult displaychiphandler(MyHomePageState &state);
DispatchResult inertchiphandler();
DispatchResult choicechiphandler(MyHomePageState &state, QStringView field, int k);
DispatchResult stackflagchiphandler(MyHomePageState &state, int k);
DispatchResult ratingchiphandler(MyHomePageState &state, QStringView field, int k);
DispatchResult sliderhandler(MyHomePageState &state, QStringView field, double value);
// The item must be an integer (a whole number); anything else is a type error
// that changes nothing.
DispatchResult dropdownhandler(MyHomePageState &state, QStringView field, const QVariant &item);
DispatchResult numberfieldhandler(MyHomePageState &state, QStringView field, const QString &text);
DispatchResult decimalfieldhandler(MyHomePageState &state, QStringView field, const QString &text);
DispatchResult cardtaphandler();

// Applies a touch of a control to the state. The value is what QML hands over:
//   filter chip  - bool, the chip's new selection (the opposite of what it
//                  showed); an invalid QVariant means "the opposite of what the
//                  chip shows now";
//   choice chip  - ignored;
//   slider       - the step reached (discrete) or the value (continuous);
//   drop-down    - the chosen item's integer value;
//   text field   - the whole text after the edit, before the input rule; the
//                  rule decides the text (reported in fieldText), and only a
//                  text that differs from the one before runs the handler,
//                  which stores the number; the text control keeps the text;
//   tappable icon - ignored.
DispatchResult applyControl(MyHomePageState &state, const ControlDescriptor &control,
                            const QVariant &value);
