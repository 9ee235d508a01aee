#pragma once
#include "core/state/tables.h"
#include <QString>
#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>

// One attack's damage: without a crit, the expectation, and with a crit.
struct DamageTriple {
    double nc = 0.0;
    double exp = 0.0;
    double c = 0.0;
    friend bool operator==(const DamageTriple &, const DamageTriple &) = default;
};

// Showcase characters offered for import; an empty key is an empty slot.
using UidCharacterSlots = std::array<QString, 8>;

// Everything the calculator knows: inputs, options, tables, totals and
// results. A plain value; a fresh record holds every default. The members are
// declared once in fields/*.def, which also drive the field registry.
// Text controls (names ending in "controller") hold the text of their field,
// which the writer keeps in step with the number it stands for.
struct MyHomePageState {
#define FIELD(type, name, def) type name = def;
#define TRIPLE(name) DamageTriple name;
#define TABLE(type, name, init) type name = init;
#define CONST_TABLE(type, name, init) static inline const type name = init;
#define MEMBER(type, name, init) type name = init;
#include "core/state/fields/all.def"
};
