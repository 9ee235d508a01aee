/*
 * Keeps preferences in a public hash that tests can fill or inspect directly; a missing key reads
 * as nullopt, distinct from a stored empty string.
 */
#pragma once
#include "core/platform/preferences.h"

#include <QHash>

class MemoryPreferences : public PreferenceStore {
public:
    std::optional<QString> value(const QString &key) const override
    {
        if (!values.contains(key))
            return std::nullopt;
        return values.value(key);
    }
    void setValue(const QString &key, const QString &value) override { values.insert(key, value); }
    void remove(const QString &key) override { values.remove(key); }
    QHash<QString, QString> values;
};
