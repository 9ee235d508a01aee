#pragma once
// Included only from .cpp files: nlohmann is heavy.
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Parses JSON text; nothing (and *error set) when it is not JSON or nests
// deeper than 64 levels or holds more than 1024 keys in one object.
std::optional<nlohmann::ordered_json> parseJson(const QByteArray &text, QString *error);
// A value's text form: a string as itself, anything else as its JSON text
// (57 -> "57", null -> "null").
QString jsonTextForm(const nlohmann::ordered_json &value);
