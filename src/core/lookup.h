#pragma once
#include <optional>

// The one way to read a keyed table: a missing key is the caller's decision,
// never an insertion, an exception or a crash.
template <class Map, class Key>
std::optional<typename Map::mapped_type> lookup(const Map &map, const Key &key)
{
    const auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    if constexpr (requires { it.value(); })
        return it.value();
    else
        return it->second;
}
