#pragma once
#include "core/state/state.h"
#include <QString>
#include <QStringView>
#include <optional>
#include <span>
#include <type_traits>
#include <variant>

// Name-based access to the scalar fields of the state record, for controls
// that name their field and for the build record. Looking up never inserts
// and never throws: an unknown name or a value of the wrong kind is reported.

enum class FieldKind { Bool, Int, Double, Text };

using FieldValue = std::variant<bool, int, double, QString>;

enum class FieldResult { Ok, UnknownField, WrongKind };

struct FieldRef {
    QStringView name;
    FieldKind kind;
    std::variant<bool MyHomePageState::*, int MyHomePageState::*, double MyHomePageState::*,
                 QString MyHomePageState::*>
        member;

    // The field's member when it holds a T, else nullptr.
    template <class T>
    T *ptr(MyHomePageState &s) const
    {
        if (const auto *m = std::get_if<T MyHomePageState::*>(&member))
            return &(s.*(*m));
        return nullptr;
    }
    template <class T>
    const T *ptr(const MyHomePageState &s) const
    {
        if (const auto *m = std::get_if<T MyHomePageState::*>(&member))
            return &(s.*(*m));
        return nullptr;
    }

    FieldValue get(const MyHomePageState &s) const;
    // Refuses a value of another kind than the field's (no int -> double).
    FieldResult set(MyHomePageState &s, const FieldValue &value) const;
};

// Every scalar field, in declaration order.
std::span<const FieldRef> allFields();
std::optional<FieldRef> findField(QStringView name);
FieldKind fieldKindOf(const FieldValue &value);

std::optional<FieldValue> getField(const MyHomePageState &s, QStringView name);
FieldResult setField(MyHomePageState &s, QStringView name, const FieldValue &value);

template <class T>
concept FieldType = std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, double> ||
                    std::is_same_v<T, QString>;

// Typed access: nothing (or WrongKind) when the field holds another kind.
template <FieldType T>
std::optional<T> getField(const MyHomePageState &s, QStringView name)
{
    const auto ref = findField(name);
    if (!ref)
        return std::nullopt;
    if (const T *p = ref->ptr<T>(s))
        return *p;
    return std::nullopt;
}

template <FieldType T>
FieldResult setField(MyHomePageState &s, QStringView name, const T &value)
{
    const auto ref = findField(name);
    if (!ref)
        return FieldResult::UnknownField;
    T *p = ref->ptr<T>(s);
    if (!p)
        return FieldResult::WrongKind;
    *p = value;
    return FieldResult::Ok;
}

// Damage results by their prefix ("ganyucaimdmg" for ganyucaimdmgnc/exp/c).
struct TripleRef {
    QStringView name;
    DamageTriple MyHomePageState::*member;
};
std::span<const TripleRef> allTriples();
std::optional<TripleRef> findTriple(QStringView name);
