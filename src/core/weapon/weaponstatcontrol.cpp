#include "core/weapon/weaponstatcontrol.h"

#include "core/data/weaponflags.h"
#include "core/data/weapons.h"
#include "core/state/state.h"

namespace {

template <class Table, class Row>
Table tableFromRow(const Row &row)
{
    Table table;
    for (std::size_t i = 0; i < WeaponLevelKeys.size(); ++i)
        table[WeaponLevelKeys[i]] = typename Table::mapped_type(row[i]);
    return table;
}

void fillSubStatTable(MyHomePageState &s, const WeaponData &w)
{
    const WeaponSubStatRow &row = *w.subStatRow;
    switch (w.subStat) {
    case WeaponSubStat::AtkPercent:
        s.weaponatkpercenttable = tableFromRow<decltype(s.weaponatkpercenttable)>(row);
        break;
    case WeaponSubStat::DefPercent:
        s.weapondefpercenttable = tableFromRow<decltype(s.weapondefpercenttable)>(row);
        break;
    case WeaponSubStat::ERPercent:
        s.weaponERpercenttable = tableFromRow<decltype(s.weaponERpercenttable)>(row);
        break;
    case WeaponSubStat::HPPercent:
        s.weaponHPpercenttable = tableFromRow<decltype(s.weaponHPpercenttable)>(row);
        break;
    case WeaponSubStat::CR:
        s.weaponCRtable = tableFromRow<decltype(s.weaponCRtable)>(row);
        break;
    case WeaponSubStat::CD:
        s.weaponCDtable = tableFromRow<decltype(s.weaponCDtable)>(row);
        break;
    case WeaponSubStat::EM:
        s.weaponEMtable = tableFromRow<decltype(s.weaponEMtable)>(row);
        break;
    case WeaponSubStat::PhysicalDMGPercent:
        s.weaponPhysicalDMGpercenttable = tableFromRow<decltype(s.weaponPhysicalDMGpercenttable)>(row);
        break;
    }
}

} // namespace

void weaponstatcontrol(MyHomePageState &s, QStringView weaponIdView)
{
    // The id may be a view of s.weapon itself: own a copy before overwriting it.
    const QString weaponId = weaponIdView.toString();
    s.weapon = weaponId;

    // Every level keeps an entry for base ATK, so a custom weapon reads 0 there.
    s.weaponatktable = tableFromRow<decltype(s.weaponatktable)>(WeaponAtkRow{});

    // The Dendro table is left alone: no weapon fills it.
    s.weaponatkpercenttable = {};
    s.weapondefpercenttable = {};
    s.weaponERpercenttable = {};
    s.weaponPhysicalDMGpercenttable = {};
    s.weaponPyroDMGpercenttable = {};
    s.weaponHydroDMGpercenttable = {};
    s.weaponCryoDMGpercenttable = {};
    s.weaponElectroDMGpercenttable = {};
    s.weaponAnemoDMGpercenttable = {};
    s.weaponGeoDMGpercenttable = {};
    s.weaponHPpercenttable = {};
    s.weaponEMtable = {};
    s.weaponCRtable = {};
    s.weaponCDtable = {};

    // `weaponDendroDMGpercent` and `weaponatk` are not reset: the build pass
    // overwrites the latter, and nothing ever fills the former.
    s.weaponHPpercent = 0;
    s.weaponHPpercentstat = 0;
    s.weaponatkpercent = 0;
    s.weaponatkpercentstat = 0;
    s.weapondefpercent = 0;
    s.weapondefpercentstat = 0;
    s.weaponERpercent = 0;
    s.weaponCD = 0;
    s.weaponPhysicalDMGpercent = 0;
    s.weaponPyroDMGpercent = 0;
    s.weaponHydroDMGpercent = 0;
    s.weaponCryoDMGpercent = 0;
    s.weaponElectroDMGpercent = 0;
    s.weaponAnemoDMGpercent = 0;
    s.weaponGeoDMGpercent = 0;
    s.weaponCR = 0;
    s.weaponEM = 0;

    // Each flag belongs to one weapon, so one pass over the rules settles them
    // all, whichever weapon is applied.
    for (const WeaponFlagRule &rule : weaponFlagRules()) {
        const std::optional<bool> value = rule.weaponId == weaponId ? rule.whenApplied : rule.whenOther;
        if (value)
            s.*rule.flag = *value;
    }

    if (const auto w = findWeaponData(weaponId)) {
        s.weaponatktable = tableFromRow<decltype(s.weaponatktable)>(*w->baseAtk);
        fillSubStatTable(s, *w);
    }
}
