#include "online/json/boundedjson.h"

#include <nlohmann/json.hpp>
#include <vector>

using nlohmann::ordered_json;

namespace {
// Walks the text once, outside strings, for the nesting depth and the keys of
// each object (in JSON every key, and nothing else, is followed by a colon).
// Text that is not JSON passes here and is refused by the parser after.
bool withinBounds(QByteArrayView text, const JsonLimits &limits, QString *why)
{
    std::vector<int> open; // per open container: its key count, or -1 for an array
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            if (int(open.size()) >= limits.maxDepth) {
                *why = QStringLiteral("The text nests deeper than %1 levels").arg(limits.maxDepth);
                return false;
            }
            open.push_back(c == '{' ? 0 : -1);
            break;
        case '}':
        case ']':
            if (!open.empty())
                open.pop_back();
            break;
        case ':':
            if (!open.empty() && open.back() >= 0 && ++open.back() > limits.maxKeysPerObject) {
                *why = QStringLiteral("An object holds more than %1 keys").arg(limits.maxKeysPerObject);
                return false;
            }
            break;
        default:
            break;
        }
    }
    return true;
}
} // namespace

bool parseBoundedJson(QByteArrayView text, const JsonLimits &limits, ordered_json &out, QString *error, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const auto beyond = [&fail, tooLarge](const QString &why) {
        if (tooLarge)
            *tooLarge = true;
        return fail(why);
    };
    if (text.size() > limits.maxBytes)
        return beyond(QStringLiteral("The text is longer than %1 bytes").arg(limits.maxBytes));
    QString why;
    if (!withinBounds(text, limits, &why))
        return beyond(why);
    // No parser callback: with one, the parser searches the enclosing
    // container at the end of every object, which makes a list of many small
    // objects take quadratic time.
    try {
        out = ordered_json::parse(text.begin(), text.end());
        return true;
    } catch (const ordered_json::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
