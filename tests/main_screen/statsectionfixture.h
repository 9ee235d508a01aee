#pragma once
#include "core/data/roster.h"
#include "core/state/state.h"
#include "core/weapon/weaponstatcontrol.h"
#include "main_screen/panels/statpanels.h"
#include "main_screen/stats/buildpass.h"
#include "storefields.h"

#include <QStringList>
#include <QVariantMap>

// Set-ups and look-ups shared by the tests of the stat, damage-bonus and
// reaction panels.

// Options the default state has on; most set-ups start with all of them off.
inline const QStringList kDefaultOn{"blizzard2pc",    "blizzard4pc",     "blizzardfrozen",       "amospassive1On",
                                    "amospassive2On", "hunterpassiveOn", "brokenpinespassive2On"};

inline void defaultsOff(MyHomePageState &s)
{
    for (const QString &flag : kDefaultOn)
        storeFields(s, {{flag, false}});
}

// A built state for the character: no default weapon (lastcharacter is the
// character), `prepare` applied, the settings stored ("weapon" through the
// weapon control, first), then the whole build pass.
template <class Prepare>
MyHomePageState builtState(const QString &character, QVariantMap settings, Prepare prepare)
{
    MyHomePageState s;
    s.currentcharacter = character;
    s.lastcharacter = character;
    prepare(s);
    if (const QString weapon = settings.take(QStringLiteral("weapon")).toString(); !weapon.isEmpty())
        weaponstatcontrol(s, weapon);
    storeFields(s, settings);
    const RosterEntry *entry = rosterEntry(character);
    runBuildPass(s, entry ? entry->color : 0);
    return s;
}

// Deleted for temporaries: the pointer would outlive the panel.
const StatSection *section(StatPanel &&, const QString &) = delete;
inline const StatSection *section(const StatPanel &panel, const QString &key)
{
    for (const StatSection &sec : panel.sections)
        if (sec.key == key)
            return &sec;
    return nullptr;
}

inline QStringList legendKeys(const StatSection &sec)
{
    QStringList keys;
    for (const LegendPart &p : sec.legend)
        keys << p.key;
    return keys;
}

inline const LegendPart *legendPart(const StatSection &sec, const QString &key)
{
    for (const LegendPart &p : sec.legend)
        if (p.key == key)
            return &p;
    return nullptr;
}

inline QStringList barKeys(const std::vector<BarPart> &row)
{
    QStringList keys;
    for (const BarPart &p : row)
        keys << p.key;
    return keys;
}

// The summed length of the section's first bar row.
inline double barSum(const StatSection &sec)
{
    double sum = 0;
    for (const BarPart &p : sec.barRows.front())
        sum += p.bar.length;
    return sum;
}
