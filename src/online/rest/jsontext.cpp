#include "online/rest/jsontext.h"

std::optional<nlohmann::ordered_json> parseJson(const QByteArray &text, QString *error)
{
    try {
        return nlohmann::ordered_json::parse(text.constBegin(), text.constEnd());
    } catch (const nlohmann::json::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

QString jsonTextForm(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}
