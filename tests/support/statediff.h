#pragma once
#include "core/state/state.h"

#include <QStringList>
#include <cstring>
#include <map>

// The members in which two states differ, compared bit for bit (a real that
// turned from 0.0 into -0.0 differs; NaN equals the same NaN). Tables that
// never change are skipped; the showcase reply is compared by identity.
// Tables compare entry by entry the same way, so a table's 0.0 turning into
// -0.0 is a difference too.
namespace statediff {
inline bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool same(const DamageTriple &a, const DamageTriple &b)
{
    return same(a.nc, b.nc) && same(a.exp, b.exp) && same(a.c, b.c);
}
template <class T>
bool same(const T &a, const T &b)
{
    return a == b;
}
template <class K, class V>
bool same(const std::map<K, V> &a, const std::map<K, V> &b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (!(i->first == j->first) || !same(i->second, j->second))
            return false;
    return true;
}
} // namespace statediff

inline QStringList stateDifferences(const MyHomePageState &a, const MyHomePageState &b)
{
    QStringList out;
#define FIELD(type, name, def) \
    if (!statediff::same(a.name, b.name)) out << QStringLiteral(#name);
#define TRIPLE(name) \
    if (!statediff::same(a.name, b.name)) out << QStringLiteral(#name);
#define TABLE(type, name, init) \
    if (!statediff::same(a.name, b.name)) out << QStringLiteral(#name);
#define MEMBER(type, name, init) \
    if (!statediff::same(a.name, b.name)) out << QStringLiteral(#name);
#include "core/state/fields/all.def"
    return out;
}
