// The "Artifact" tile: one chip per bonus of the sets in the two slots, in a
// fixed order, each in its set's colours; the sets whose 4-piece bonus grows
// with stacks (or with the party's elements, Gilded Dreams) add a group of
// 4-piece chips with a line of number chips below.
#include "main_screen/options/equipmenttiles.h"

#include "core/data/roster.h"
#include "core/format/format.h"
#include "core/palette.h"
#include "core/state/state.h"
#include "main_screen/characters/charactertile.h"

#include <functional>

namespace {

using S = MyHomePageState;
using Condition = std::function<bool(const S &)>;

// Turns the view into an owned string, so the label part does not depend on the text it was built
// from.
LabelPart k(QStringView key)
{
    return labelKey(key.toString());
}

LabelPart lit(QStringView text)
{
    return labelLiteral(text.toString());
}

// The function is kept in the label and takes the state as its argument, so a figure follows the
// state although the chips are built once.
LabelPart figure(std::function<QString(const S &)> f)
{
    return labelFigure(std::move(f));
}

// What a tap on a bonus chip does.
enum class Tap {
    // The flag named here is the chip's own field, so this kind needs a field name that is not
    // empty.
    Sets,    // stores the new selection in the bound flag
    Rebuild, // rebuilds the page, changes nothing
    None,    // nothing at all
};

// The two numbers are shades of the one swatch, for the selected and the unselected look. Equal
// shades make a chip look the same in both cases.
struct Colours {
    Swatch swatch;
    int selected;
    int unselected;
};

// A chip on its way into the tile: the set becomes part of its id and the condition becomes its
// shownWhen once the list is put together.
struct Entry {
    QString set;
    ControlDescriptor control;
    Condition shown;
};

// Stays true when both slots hold the set, so a 2-piece chip remains visible beside the 4-piece
// ones. The lambda keeps only the view, not the text, so the argument must outlive the controls;
// string literals do.
Condition either(QStringView set)
{
    return [set](const S &s) { return s.artifactAselect == set || s.artifactBselect == set; };
}

// Keeps a bare view as well, so it too must be given a literal or other text that lasts as long as
// the controls.
Condition both(QStringView set)
{
    return [set](const S &s) { return s.artifactAselect == set && s.artifactBselect == set; };
}

// Gladiator's Finale's bonuses only count for sword, claymore and polearm
// users (and the custom character): for a bow or catalyst user its chips only
// show the flags.
bool bowOrCatalyst(const S &s)
{
    // A character without a roster entry gives false and is therefore treated like a sword,
    // claymore or polearm user.
    const RosterEntry *e = rosterEntry(s.currentcharacter);
    return e && (e->wtype == u"bow" || e->wtype == u"catalyst");
}

// The prefix goes in as a part of its own, so the "2 set" and "4 set" keys are shared by the chips
// and the body is appended unchanged.
Label prefixed(QStringView prefix, const Label &body)
{
    Label out{k(prefix), lit(u": ")};
    out.append(body);
    return out;
}

// A bonus chip bound to a flag (or, with no field, never selected). The id
// names the flag, or `name` when given.
ControlDescriptor bonus(Tap tap, QStringView field, const Label &label, Colours colours, QStringView name = {})
{
    const QString f = field.toString();
    const SelectionRule selection = f.isEmpty() ? SelectionRule::never() : SelectionRule::flag(f);
    // The selection rule made above goes only to the display and inert chips; a flag chip is built
    // from the field name alone.
    ControlDescriptor c = tap == Tap::Sets      ? flagChip(f, label)
                          : tap == Tap::Rebuild ? displayChip(label, selection)
                                                : inertChip(label, selection);
    // The id holds the family as well as the flag, since one flag can have chips of several kinds.
    // Chips of one kind on one flag need different names, as the three for witch4pc show.
    c.id = familyName(c.family) + u':' + (name.isEmpty() ? f : name.toString());
    c.selectedColor = swatchColor(colours.swatch, colours.selected);
    c.backgroundColor = swatchColor(colours.swatch, colours.unselected);
    return c;
}

// The flag name passed here also becomes the last part of the id, as no separate name is given.
ControlDescriptor twoSet(Tap tap, QStringView field, const Label &body, Colours colours)
{
    return bonus(tap, field, prefixed(u"2 set", body), colours);
}

ControlDescriptor fourSet(Tap tap, QStringView field, const Label &body, Colours colours, QStringView name = {})
{
    return bonus(tap, field, prefixed(u"4 set", body), colours, name);
}

// The field is widened to 64 bits before the multiplication. With times 10 and plus 8, a field of
// 0 gives 8 and a field of 4 gives 48.
LabelPart countTimes(int S::*field, int times, int plus = 0)
{
    return labelFigure([=](const S &s) { return formatInt(qint64(s.*field) * times + plus); });
}

// Emblem of Severed Fate: a quarter of Energy Recharge, at most 75, rounded
// half up to a whole number.
QString emblemBurst(const S &s)
{
    // An allER of 200 gives 50; 320 would give 80 and is cut to 75.
    const double quarter = s.allER / 4;
    return formatFixed(quarter >= 75 ? 75.0 : quarter, 0);
}

// Each stack adds half of the basic 15, but only while the 4-piece flag is on: 3 stacks give 15 +
// 22.5 = 37.5. With the flag off the stack count is ignored.
QString witchPyro(const S &s)
{
    return s.witch4pc ? formatOneDecimal(15 + 7.5 * s.witch4pcstack) : formatInt(15);
}

// The 2-piece figure doubles only at exactly 2 stacks with the 4-piece flag on; 1 stack still
// shows 25.
QString palePhysical(const S &s)
{
    return formatInt(s.pale4pc && s.pale4pcstack == 2 ? 50 : 25);
}

// Lists the chips in the order in which the tile shows them. No state is read here: visibility,
// selection and figures are rules and functions that are applied to a state later, so one list
// serves every choice of artifacts.
std::vector<Entry> entries()
{
    std::vector<Entry> out;
    auto add = [&out](QStringView set, ControlDescriptor c, Condition shown) {
        out.push_back({set.toString(), std::move(c), std::move(shown)});
    };
    // A group: 4-piece chips on a line of their own, number chips on the next
    // (the lines stand 10 apart, the gap between the group's two wraps).
    auto group = [&](QStringView set, std::vector<ControlDescriptor> chips, std::vector<ControlDescriptor> numbers) {
        // Both lists must hold at least one chip, because front() on an empty vector is undefined.
        // The marks are set before the chips are moved out below.
        chips.front().line = LineBreak::Start;
        numbers.front().line = LineBreak::Start;
        for (ControlDescriptor &c : chips)
            add(set, std::move(c), both(set));
        for (ControlDescriptor &c : numbers)
            add(set, std::move(c), both(set));
    };
    // Makes the chips 1 to last, all bound to the same field, each with its own number as text.
    // There is no chip for 0.
    auto stackChips = [](QStringView field, int last) {
        std::vector<ControlDescriptor> chips;
        for (int n = 1; n <= last; ++n)
            chips.push_back(ratingChip(field.toString(), n, {labelLiteral(formatInt(n))}));
        return chips;
    };

    // Shades are given as selected, then unselected. Sets with a look of their own spell out their
    // pair at the chip instead.
    const Colours grey{Swatch::Grey, 300, 200}, green{Swatch::Green, 300, 200}, brown{Swatch::Brown, 300, 200},
        yellow{Swatch::Yellow, 300, 200}, orange{Swatch::Orange, 300, 200}, blue{Swatch::Blue, 300, 200},
        red{Swatch::Red, 400, 300}, pale{Swatch::BlueGrey, 300, 200}, witch{Swatch::Red, 600, 300},
        plainGrey{Swatch::Grey, 500, 500};
    using enum Tap;

    // Rebuild chips show their flag as selected or not, but a tap leaves the flag as it is.
    add(u"blood", twoSet(Rebuild, u"blood2pc", {k(u"Physical DMG"), lit(u" +25%")}, grey), either(u"blood"));
    add(u"viridescent", twoSet(Rebuild, u"viridescent2pc", {k(u"Anemo DMG"), lit(u" +15%")}, green),
        either(u"viridescent"));
    add(u"deepwood", twoSet(Rebuild, u"deepwood2pc", {k(u"Dendro DMG"), lit(u" +15%")}, green), either(u"deepwood"));
    add(u"archaic", twoSet(Rebuild, u"archaic2pc", {k(u"Geo DMG"), lit(u" +15%")}, brown), either(u"archaic"));
    add(u"tenacity", twoSet(Rebuild, u"tenacity2pc", {k(u"HP"), lit(u" +20%")}, yellow), either(u"tenacity"));
    add(u"tenacity",
        fourSet(Rebuild, u"tenacity4pc", {k(u"ATK"), lit(u" +20% "), k(u"Shield Strength"), lit(u" +30%")}, yellow),
        both(u"tenacity"));
    add(u"bolide", twoSet(Rebuild, u"bolide2pc", {k(u"Shield Strength"), lit(u" +35%")}, orange), either(u"bolide"));
    add(u"bolide", fourSet(Rebuild, u"bolide4pc", {k(u"Normal and Charged Attack DMG"), lit(u" +40% ")}, orange),
        both(u"bolide"));
    // Unlike the sets above, these chips write their flag when tapped, so a bonus can be switched
    // by hand.
    add(u"blizzard", twoSet(Sets, u"blizzard2pc", {k(u"Cryo DMG"), lit(u" +15%")}, blue), either(u"blizzard"));
    add(u"blizzard", fourSet(Sets, u"blizzard4pc", {k(u"Crit Rate"), lit(u" +20%(cryo)")}, blue), both(u"blizzard"));
    // The frozen bonus has its own flag beside blizzard4pc, so the two 4-piece chips are selected
    // independently; the darker blue tells them apart.
    add(u"blizzard",
        fourSet(Sets, u"blizzardfrozen", {k(u"Crit Rate"), lit(u" +20%("), k(u"frozen"), lit(u")")},
                {Swatch::Blue, 400, 300}),
        both(u"blizzard"));
    add(u"troupe", twoSet(Sets, u"troupe2pc", {k(u"EM"), lit(u" +80 ")}, {Swatch::Green, 400, 300}),
        either(u"troupe"));
    add(u"troupe", fourSet(Sets, u"troupe4pc", {k(u"Charged ATK"), lit(u" +35% ")}, {Swatch::Green, 400, 300}),
        both(u"troupe"));
    add(u"glideddream", twoSet(Rebuild, u"glideddream2pc", {k(u"EM"), lit(u" +80 ")}, {Swatch::Brown, 400, 300}),
        either(u"glideddream"));
    {
        std::vector<ControlDescriptor> counts;
        // The count chips come from a factory of their own instead of stackChips, whose chips
        // would be plain ratings.
        for (int n = 1; n <= 4; ++n)
            counts.push_back(gildedDreamCountChip(n));
        // Both figures read the same count: ATK is 14 times the count, EM is 150 less 50 for each.
        // A count of 1 shows 14% and 100, a count of 2 shows 28% and 50.
        group(u"glideddream",
              {fourSet(Sets, u"glideddream4pc",
                       {k(u"ATK"), lit(u" + "), countTimes(&S::glideddream4pccount, 14), lit(u"% "), k(u"EM"),
                        lit(u" "), countTimes(&S::glideddream4pccount, -50, 150)},
                       pale)},
              std::move(counts));
    }
    add(u"royal", twoSet(Sets, u"royal2pc", {k(u"Elemental Burst DMG"), lit(u" +20% ")}, {Swatch::Blue, 500, 200}),
        either(u"royal"));
    add(u"royal",
        fourSet(Sets, u"royal4pc", {k(u"Using an Elemental Burst increases all party members' ATK by 20% for 12s")},
                {Swatch::Blue, 500, 200}),
        both(u"royal"));
    {
        const Label atk{k(u"ATK"), lit(u" +18% ")};
        const Label normal{k(u"Increase Normal Attack DMG by 35% (Using sword/claymore/poleram)")};
        // These wrap a condition with the weapon test. Exactly one of melee and ranged can hold
        // for a given character, so each bonus below appears at most once even though it is listed
        // twice.
        const auto melee = [](Condition c) { return [c](const S &s) { return c(s) && !bowOrCatalyst(s); }; };
        const auto ranged = [](Condition c) { return [c](const S &s) { return c(s) && bowOrCatalyst(s); }; };
        add(u"gladiator", twoSet(Sets, u"gladiator2pc", atk, red), melee(either(u"gladiator")));
        add(u"gladiator", fourSet(Sets, u"gladiator4pc", normal, red), melee(both(u"gladiator")));
        // Same flags, texts and colours as the two chips above; only the tap is taken away. A
        // change to one pair has to be made to the other.
        add(u"gladiator", twoSet(None, u"gladiator2pc", atk, red), ranged(either(u"gladiator")));
        add(u"gladiator", fourSet(None, u"gladiator4pc", normal, red), ranged(both(u"gladiator")));
    }
    add(u"maiden", twoSet(None, u"maiden2pc", {k(u"Character Healing Effectiveness +15%")}, plainGrey),
        either(u"maiden"));
    add(u"maiden", fourSet(None, u"maiden4pc", {k(u"Healing Received +20%")}, plainGrey), both(u"maiden"));
    add(u"thunderbird",
        twoSet(Sets, u"thunderbird2pc", {k(u"Electro DMG Bonus +15%")}, {Swatch::Purple, 400, 300}),
        either(u"thunderbird"));
    add(u"thunderbird",
        fourSet(Sets, u"thunderbird4pc", {k(u"Superconduct DMG"), lit(u" + 40% ")}, {Swatch::Purple, 400, 300}),
        both(u"thunderbird"));
    // The 2-piece bonus has no flag: the calculator never applies it.
    add(u"thundersoother",
        bonus(None, {}, prefixed(u"2 set", {k(u"Electro RES"), lit(u" +40% ")}), plainGrey, u"thundersoother2pc"),
        either(u"thundersoother"));
    {
        // The swatch colours passed here are placeholders, as both are replaced by accent colours
        // below before the chip is added.
        ControlDescriptor c = fourSet(Sets, u"thundersoother4pc", {k(u"DMG Against Opponents Affected By Electro +35%")},
                                      {Swatch::DeepPurple, 200, 100});
        // Two violet tones: the deep purple accents.
        c.selectedColor = accentColor(Swatch::DeepPurple, 200);
        c.backgroundColor = accentColor(Swatch::DeepPurple, 100);
        add(u"thundersoother", std::move(c), both(u"thundersoother"));
    }
    add(u"reminiscenceofshime", twoSet(None, u"reminiscenceofshime2pc", {k(u"ATK"), lit(u" +18% ")}, red),
        either(u"reminiscenceofshime"));
    add(u"reminiscenceofshime",
        fourSet(Sets, u"reminiscenceofshime4pc", {k(u"Normal/Charged/ Plunging Attack DMG +50%")}, red),
        both(u"reminiscenceofshime"));
    add(u"heartofdepth", twoSet(None, u"heartofdepth2pc", {k(u"Hydro Damage"), lit(u" +15% ")}, red),
        either(u"heartofdepth"));
    {
        const Label body{k(u"Normal Attack DMG"), lit(u"/"), k(u"Charged Attack DMG"), lit(u"+30%")};
        // Built in the usual way for its binding, colours and id, then only the label is swapped.
        ControlDescriptor c = fourSet(None, u"heartofdepth4pc", body, red);
        // The chip's own text has no blank after the colon; its tooltip has.
        c.label = Label{k(u"4 set"), lit(u":")} + body;
        add(u"heartofdepth", std::move(c), both(u"heartofdepth"));
    }
    const Colours tsuba{Swatch::DeepPurple, 300, 200};
    add(u"tsuba", twoSet(None, u"tsuba2pc", {k(u"Energy Recharge"), lit(u" +20% ")}, tsuba), either(u"tsuba"));
    // The figure is worked out from the current Energy Recharge and not from a stack field, so
    // this set has no number chips.
    add(u"tsuba",
        fourSet(None, u"tsuba4pc", {k(u"Elemental Burst Damage"), lit(u" + "), figure(emblemBurst), lit(u"% ")}, tsuba),
        both(u"tsuba"));
    add(u"witch", twoSet(None, u"witch2pc", {k(u"Pyro Damage"), lit(u" +"), figure(witchPyro), lit(u"% ")}, witch),
        either(u"witch"));
    // All three chips follow the one flag witch4pc and so light up together; the names ending in 1
    // to 3 keep their ids apart. The last is made with bonus directly because its text carries no
    // "4 set" prefix.
    group(u"witch",
          {fourSet(None, u"witch4pc", {k(u"Overloaded and Burning Damage"), lit(u" + "), lit(u"40% ")}, witch,
                   u"witch4pc:1"),
           fourSet(None, u"witch4pc", {k(u"Vaporize and Melt Damage"), lit(u" + "), lit(u"15% ")}, witch,
                   u"witch4pc:2"),
           bonus(None, u"witch4pc", {k(u"2-Piece Set Bonus +50% of its starting value (Max 3 stacks)")}, witch,
                 u"witch4pc:3")},
          stackChips(u"witch4pcstack", 3));
    // This 2-piece figure also depends on the 4-piece flag and stacks, so a tap on a number chip
    // below can change it.
    add(u"pale",
        twoSet(None, u"pale2pc", {k(u"Physical Damage"), lit(u" +"), figure(palePhysical), lit(u"% ")}, pale),
        either(u"pale"));
    group(u"pale",
          {fourSet(None, u"pale4pc", {k(u"ATK"), lit(u" + "), countTimes(&S::pale4pcstack, 9), lit(u"% ")}, pale)},
          stackChips(u"pale4pcstack", 2));
    add(u"husk", twoSet(None, u"husk2pc", {k(u"DEF"), lit(u" +30% ")}, {Swatch::Yellow, 800, 600}), either(u"husk"));
    // DEF and Geo Damage grow alike, by 6 a stack: 4 stacks show 24% for both.
    group(u"husk",
          {fourSet(None, u"husk4pc",
                   {k(u"DEF"), lit(u" + "), countTimes(&S::husk4pcstack, 6), lit(u"% & "), k(u"Geo Damage"), lit(u" +"),
                    countTimes(&S::husk4pcstack, 6), lit(u"%")},
                   {Swatch::Yellow, 900, 700})},
          stackChips(u"husk4pcstack", 4));
    const Colours echo{Swatch::LightGreen, 400, 300};
    add(u"echo", twoSet(None, u"echo2pc", {k(u"ATK"), lit(u" +18% ")}, echo), either(u"echo"));
    add(u"echo", fourSet(Rebuild, u"echo4pc", {k(u"Normal Attack DMG +70% of Atk(probably)")}, echo), both(u"echo"));
    add(u"vermillion", twoSet(None, u"vermillion2pc", {k(u"ATK"), lit(u" +18% ")}, {Swatch::Purple, 400, 300}),
        either(u"vermillion"));
    // The stacks add 10 each to a fixed 8, so the chip shows 8% even before a stack is chosen.
    group(u"vermillion",
          {fourSet(None, u"vermillion4pc",
                   {k(u"ATK"), lit(u" + "), countTimes(&S::vermillion4pcstack, 10, 8), lit(u"%")},
                   {Swatch::DeepPurple, 400, 300})},
          stackChips(u"vermillion4pcstack", 4));
    return out;
}

} // namespace

const std::vector<ControlDescriptor> &artifactTileControls()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid
    // and the literals viewed by the conditions outlive it.
    static const std::vector<ControlDescriptor> controls = [] {
        std::vector<ControlDescriptor> out{headingControl(QStringLiteral("Artifact Bonus"))};
        for (Entry &e : entries()) {
            // The set name keeps ids unique across the tile, as in
            // "artifact/blood/displaychip:blood2pc". The id has to be finished before the control
            // is moved into the list.
            e.control.id = QStringLiteral("artifact/") + e.set + u'/' + e.control.id;
            e.control.shownWhen = std::move(e.shown);
            out.push_back(std::move(e.control));
        }
        return out;
    }();
    return controls;
}
