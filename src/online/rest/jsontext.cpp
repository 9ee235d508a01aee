#include "online/rest/jsontext.h"

#include "online/json/boundedjson.h"

#include <limits>

std::optional<nlohmann::ordered_json> parseJson(const QByteArray &text, QString *error)
{
    // The server's replies nest a few levels and hold tens of keys per
    // object; a deep value would overflow the stack of the writer (an id's
    // text form) and a huge object takes quadratic time to read.
    nlohmann::ordered_json value;
    if (!parseBoundedJson(text, {std::numeric_limits<qsizetype>::max(), 64, 1024}, value, error))
        return std::nullopt;
    return value;
}

QString jsonTextForm(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}
