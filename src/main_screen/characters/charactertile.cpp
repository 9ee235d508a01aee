/*
 * Builds the control list of one options tile once and hands out the same list on later calls. The
 * order is fixed while building: reaction chips first, then the talent options of the units, then
 * their constellation options. Visibility is decided later, because conditions such as
 * currentElementIs() are stored in the descriptors and run against whatever state they are given.
 */
#include "main_screen/characters/charactertile.h"

#include "core/data/roster.h"
#include "core/palette.h"
#include "core/state/state.h"
#include "main_screen/characters/characterunit.h"

ControlDescriptor headingControl(const QString &key)
{
    ControlDescriptor c;
    c.id = QStringLiteral("heading:") + key;
    c.kind = ControlKind::Heading;
    c.family = HandlerFamily::InertChip;
    c.label = {labelKey(key)};
    return c;
}

namespace {

bool currentElementIs(const MyHomePageState &s, QStringView element)
{
    if (s.currentcharacter == u"diy")
        return true;
    // A key with no roster entry gives null and so matches no element.
    const RosterEntry *e = rosterEntry(s.currentcharacter);
    return e && e->element == element;
}

// The stored condition keeps only a view of the element name, and the list outlives this call, so
// pass text with static storage such as u"electro".
ControlDescriptor reactionChip(const QString &field, const QString &key, Swatch colour, QStringView element)
{
    ControlDescriptor c = flagChip(field, {labelKey(key)});
    c.selectedColor = swatchColor(colour);
    c.shownWhen = [element](const MyHomePageState &s) { return currentElementIs(s, element); };
    return c;
}

} // namespace

const std::vector<ControlDescriptor> &characterTileControls()
{
    static const std::vector<ControlDescriptor> controls = [] {
        std::vector<ControlDescriptor> out;
        out.push_back(reactionChip(QStringLiteral("aggravateOn"), QStringLiteral("Aggravate On"),
                                   Swatch::Purple, u"electro"));
        out.push_back(reactionChip(QStringLiteral("spreadOn"), QStringLiteral("Spread On"),
                                   Swatch::LightGreen, u"dendro"));
        // Collected once, since the two lists of a unit end up under different headings.
        std::vector<OptionControls> options;
        for (const CharacterUnit *u : characterUnits())
            options.push_back(u->optionControls());
        out.push_back(headingControl(QStringLiteral("Talents")));
        for (const OptionControls &o : options)
            out.insert(out.end(), o.talents.begin(), o.talents.end());
        out.push_back(headingControl(QStringLiteral("Constellation")));
        for (const OptionControls &o : options)
            out.insert(out.end(), o.constellation.begin(), o.constellation.end());
        return out;
    }();
    return controls;
}
