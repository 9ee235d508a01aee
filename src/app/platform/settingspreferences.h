/*
 * Stores preferences as strings in a default-constructed QSettings, which takes its location from
 * the organisation and application names, so both must be set before this object is built.
 */
#pragma once
#include "core/platform/preferences.h"

#include <QSettings>

class SettingsPreferences : public PreferenceStore {
public:
    std::optional<QString> value(const QString &key) const override
    {
        const QVariant v = m_settings.value(key);
        /* An invalid variant means the key is absent, which stays distinct from a stored empty
           string. */
        if (!v.isValid())
            return std::nullopt;
        return v.toString();
    }
    void setValue(const QString &key, const QString &value) override { m_settings.setValue(key, value); }
    void remove(const QString &key) override { m_settings.remove(key); }

private:
    mutable QSettings m_settings;
};
