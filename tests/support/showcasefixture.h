#pragma once
#include "online/showcase/showcase.h"

#include <QString>
#include <nlohmann/json.hpp>

// Showcase replies built from the paths the importer reads, for the tests
// and as fuzzing seeds.

namespace showcasefixture {
using nlohmann::ordered_json;

inline ordered_json sub(const char *id, const ordered_json &value)
{
    return {{"appendPropId", id}, {"statValue", value}};
}

// One equipped artifact: its main-stat id (null for none) and sub stats.
inline ordered_json artifact(const ordered_json &mainPropId, const ordered_json &subs = ordered_json::array())
{
    ordered_json flat = {{"itemType", "ITEM_RELIQUARY"}};
    if (!mainPropId.is_null())
        flat["reliquaryMainstat"] = {{"mainPropId", mainPropId}, {"statValue", 46.6}};
    flat["reliquarySubstats"] = subs;
    return {{"itemId", 1}, {"flat", flat}};
}

inline ordered_json weapon()
{
    return {{"itemId", 2}, {"flat", {{"itemType", "ITEM_WEAPON"}}}};
}

// A showcased character with five artifacts and a weapon (items = 6), or
// with fewer items.
inline ordered_json entry(const ordered_json &avatarId, int items = 6)
{
    ordered_json equip = ordered_json::array();
    const char *mains[] = {"FIGHT_PROP_HP", "FIGHT_PROP_ATTACK", "FIGHT_PROP_ATTACK_PERCENT",
                           "FIGHT_PROP_ICE_ADD_HURT", "FIGHT_PROP_CRITICAL_HURT"};
    for (int i = 0; i < items; ++i)
        equip.push_back(i < 5 ? artifact(mains[i]) : weapon());
    ordered_json e = {{"avatarId", avatarId}, {"propMap", ordered_json::object()}};
    e["equipList"] = equip;
    return e;
}

inline ordered_json reply(const ordered_json &entries)
{
    return {{"playerInfo", {{"nickname", "Tester"}, {"level", 60}}}, {"avatarInfoList", entries}, {"ttl", 60}};
}

inline ordered_json reply(std::initializer_list<ordered_json> entries)
{
    ordered_json list = ordered_json::array();
    for (const ordered_json &e : entries)
        list.push_back(e);
    return reply(list);
}

inline QByteArray text(const ordered_json &j)
{
    return QByteArray::fromStdString(j.dump());
}
} // namespace showcasefixture
