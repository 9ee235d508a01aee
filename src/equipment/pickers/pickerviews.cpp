/*
 * Builds what the weapon and artifact set pickers show from the static picker tables. Each entry
 * keeps its id, gets its label translated and its picture looked up, and is appended in table
 * order. The weapon view depends on the current character's weapon type, the set view only on the
 * slot named in its title.
 */
#include "equipment/pickers/pickerviews.h"

#include "core/data/roster.h"
#include "core/i18n/localization.h"
#include "core/state/state.h"
#include "equipment/pickers/imagemaps.h"
#include "equipment/pickers/pickertables.h"

namespace {

// An id without a picture still gets a tile: the image provider draws a
// placeholder named after it.
QString imageOr(std::optional<QString> image, QStringView id)
{
    // An id "foo" without a picture becomes "images/foo", so the option's image is never empty.
    return image ? *image : QStringLiteral("images/") + id.toString();
}

void appendWeapons(std::vector<PickerOption> &out, std::span<const PickerEntry> entries, const Translations &tr)
{
    for (const PickerEntry &e : entries)
        out.push_back({e.id.toString(), tr.tr(e.label.toString()), imageOr(weaponImage(e.id), e.id)});
}

} // namespace

PickerView weaponPickerView(const MyHomePageState &s, const Translations &tr)
{
    PickerView view{tr.tr(QStringLiteral("Select Weapon:")), {}};
    const RosterEntry *character = rosterEntry(s.currentcharacter);
    if (!character)
        return view;
    for (const WeaponPickerSection &section : WeaponPickerTable) {
        // A "diy" character passes this test for every section, so its options run from the bows
        // through to the catalysts, with five "Custom" entries told apart by id.
        if (character->wtype == section.type || character->wtype == u"diy")
            appendWeapons(view.options, section.entries, tr);
    }
    return view;
}

PickerView artifactSetPickerView(QStringView slot, const Translations &tr)
{
    PickerView view{tr.tr(slot == u"B" ? QStringLiteral("Select Artifact 2-Set B:")
                                       : QStringLiteral("Select Artifact 2-Set A:")),
                    {}};
    view.options.reserve(ArtifactSetPickerTable.size());
    for (const PickerEntry &e : ArtifactSetPickerTable)
        view.options.push_back({e.id.toString(), tr.tr(e.label.toString()), imageOr(artifactSetImage(e.id), e.id)});
    return view;
}
