#include "online/json/boundedjson.h"

#include <nlohmann/json.hpp>
#include <vector>

using nlohmann::ordered_json;

bool parseBoundedJson(QByteArrayView text, const JsonLimits &limits, ordered_json &out, QString *error)
{
    struct Refused {
        QString why;
    };
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (text.size() > limits.maxBytes)
        return fail(QStringLiteral("The text is longer than %1 bytes").arg(limits.maxBytes));

    std::vector<int> keys; // per open object
    const ordered_json::parser_callback_t bound = [&](int depth, ordered_json::parse_event_t event, ordered_json &) {
        if (depth > limits.maxDepth)
            throw Refused{QStringLiteral("The text nests deeper than %1 levels").arg(limits.maxDepth)};
        switch (event) {
        case ordered_json::parse_event_t::object_start:
            keys.push_back(0);
            break;
        case ordered_json::parse_event_t::key:
            if (!keys.empty() && ++keys.back() > limits.maxKeysPerObject)
                throw Refused{QStringLiteral("An object holds more than %1 keys").arg(limits.maxKeysPerObject)};
            break;
        case ordered_json::parse_event_t::object_end:
            if (!keys.empty())
                keys.pop_back();
            break;
        default:
            break;
        }
        return true;
    };
    try {
        out = ordered_json::parse(text.begin(), text.end(), bound);
        return true;
    } catch (const Refused &r) {
        return fail(r.why);
    } catch (const ordered_json::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
