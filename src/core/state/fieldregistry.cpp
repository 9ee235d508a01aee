/*
 * Turns the state record's field lists into two constant tables, each row pairing a name with a
 * member pointer, and resolves text names against them. A name goes through a hash index to a row
 * number, and the row's pointer then reads or writes whichever record the caller passes. The
 * tables hold no values of their own, so one registry serves any number of records.
 */
#include "core/state/fieldregistry.h"
#include <QHash>
#include <array>

namespace {

template <class T>
constexpr FieldKind kindOf()
{
    // Whatever is not bool, int or double counts as Text, but a field of some further type fails
    // to compile in kFields because FieldRef::member has no alternative for it.
    if constexpr (std::is_same_v<T, bool>)
        return FieldKind::Bool;
    else if constexpr (std::is_same_v<T, int>)
        return FieldKind::Int;
    else if constexpr (std::is_same_v<T, double>)
        return FieldKind::Double;
    else
        return FieldKind::Text;
}

const FieldRef kFields[] = {
#define FIELD(type, name, def) {QStringView(u"" #name), kindOf<type>(), &MyHomePageState::name},
#include "core/state/fields/all.def"
};

const TripleRef kTriples[] = {
#define TRIPLE(name) {QStringView(u"" #name), &MyHomePageState::name},
#include "core/state/fields/all.def"
};

template <class Ref, std::size_t N>
QHash<QStringView, qsizetype> indexByName(const Ref (&refs)[N])
{
    QHash<QStringView, qsizetype> index;
    index.reserve(qsizetype(N));
    for (std::size_t i = 0; i < N; ++i)
        index.insert(refs[i].name, qsizetype(i));
    return index;
}

} // namespace

std::span<const FieldRef> allFields()
{
    return kFields;
}

std::optional<FieldRef> findField(QStringView name)
{
    // Built on the first call and kept; its keys are views of string literals, so they stay valid
    // as long as the index.
    static const auto index = indexByName(kFields);
    const auto it = index.constFind(name);
    if (it == index.cend())
        return std::nullopt;
    return kFields[*it];
}

std::span<const TripleRef> allTriples()
{
    return kTriples;
}

std::optional<TripleRef> findTriple(QStringView name)
{
    static const auto index = indexByName(kTriples);
    const auto it = index.constFind(name);
    if (it == index.cend())
        return std::nullopt;
    return kTriples[*it];
}

FieldKind fieldKindOf(const FieldValue &value)
{
    // The decay matters: v is a const reference, and kindOf would match none of its cases and call
    // an int Text.
    return std::visit([](const auto &v) { return kindOf<std::decay_t<decltype(v)>>(); }, value);
}

FieldValue FieldRef::get(const MyHomePageState &s) const
{
    // The spelled-out return type gives every alternative the same result, which std::visit
    // requires.
    return std::visit([&](auto m) -> FieldValue { return s.*m; }, member);
}

FieldResult FieldRef::set(MyHomePageState &s, const FieldValue &value) const
{
    // Must come before the std::get below, which throws on a mismatch; an int 3 for a Double field
    // leaves the record untouched.
    if (fieldKindOf(value) != kind)
        return FieldResult::WrongKind;
    std::visit(
        [&](auto m) {
            using T = std::decay_t<decltype(s.*m)>;
            s.*m = std::get<T>(value);
        },
        member);
    return FieldResult::Ok;
}

std::optional<FieldValue> getField(const MyHomePageState &s, QStringView name)
{
    const auto ref = findField(name);
    if (!ref)
        return std::nullopt;
    return ref->get(s);
}

FieldResult setField(MyHomePageState &s, QStringView name, const FieldValue &value)
{
    const auto ref = findField(name);
    if (!ref)
        return FieldResult::UnknownField;
    return ref->set(s, value);
}
