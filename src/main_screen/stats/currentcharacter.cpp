#include "core/data/roster.h"
#include "core/state/state.h"
#include "core/weapon/weaponstatcontrol.h"
#include "main_screen/stats/defaultweapon.h"
#include "main_screen/stats/phases.h"

const std::array<DefaultWeaponEntry, 17> DefaultWeaponTable{{
    {u"ganyu", u"amos"},
    {u"ayaka", u"mistsplitterreforged"},
    {u"yoimiya", u"thunderingpulse"},
    {u"raiden", u"engulfinglightning"},
    {u"hutao", u"homa"},
    {u"eula", u"brokenpines"},
    {u"itto", u"redhorn"},
    {u"xiao", u"primordialjadewingedspear"},
    {u"zhongli", u"homa"},
    {u"yae", u"kagura"},
    {u"ayato", u"haran"},
    {u"xingqiu", u"sacrificial"},
    {u"xiangling", u"catch"},
    {u"yelan", u"aqua"},
    {u"tartaglia", u"polarstar"},
    {u"kokomi", u"moonglow"},
    {u"tighnari", u"hunter"},
}};

std::optional<QStringView> defaultWeaponFor(QStringView character)
{
    for (const auto &entry : DefaultWeaponTable) {
        if (entry.character == character)
            return entry.weapon;
    }
    return std::nullopt;
}

void applyCurrentCharacter(MyHomePageState &s, int themeId)
{
    // A theme id outside the map (a stale preference) keeps the character we have.
    if (const auto character = characterForTheme(themeId))
        s.currentcharacter = *character;

    // Only a real switch applies the default weapon; a build record that was just
    // applied brings its own weapon (manualset), which must survive this pass.
    if (const auto weapon = defaultWeaponFor(s.currentcharacter);
        weapon && s.lastcharacter != s.currentcharacter) {
        if (!s.manualset)
            weaponstatcontrol(s, *weapon);
        s.lastcharacter = s.currentcharacter;
    }
    s.manualset = false;
}
