#pragma once
#include <QByteArrayView>
#include <QString>
#include <nlohmann/json_fwd.hpp>

// Reading JSON from outside (build records, showcase replies) within bounds:
// a deep nesting would overflow the stack of every recursive walk (writing,
// copying, comparing), and an ordered object looks each key up linearly, so
// one object with a huge number of keys takes quadratic time to read.
struct JsonLimits {
    qsizetype maxBytes;
    int maxDepth;
    int maxKeysPerObject;
};

// Parses text into out. False, with *error saying why, for text that is not
// JSON or that passes a limit (then *tooLarge is set too); out is then left as
// it was.
bool parseBoundedJson(QByteArrayView text, const JsonLimits &limits, nlohmann::ordered_json &out,
                      QString *error = nullptr, bool *tooLarge = nullptr);
