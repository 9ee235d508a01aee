#pragma once
#include <QString>
#include <optional>

// Key-value preference store (string values under string keys).
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual std::optional<QString> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};
