/*
 * Translates texts with JSON tables and manages the chosen locale. A lookup tries the current
 * language, then English, and finally returns the key itself. Localization::init comes first: it
 * reads the English table, settles the locale from the stored preference or the device, and builds
 * the Translations object. setLocale later replaces that object but reuses the English table, then
 * stores the choice and signals the change. loadTranslations builds such an object without a
 * Localization or preferences.
 */
#include "core/i18n/localization.h"

#include "core/platform/preferences.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcI18n, "lumivane")

namespace {
const QString kLocaleKey = QStringLiteral("locale");

QString fileStem(const QString &locale)
{
    // Tables are named by language only: en.json, zh.json, ja.json.
    return locale.section(u'_', 0, 0);
}
} // namespace

QString Translations::tr(const QString &key) const
{
    if (auto it = m_current.constFind(key); it != m_current.constEnd())
        return *it;
    // Dev aid (LUMIVANE_UNTRANSLATED=1): each key a non-English table lacks,
    // once, to find texts a zh or ja page shows in English.
    static const bool logMissing = qEnvironmentVariableIntValue("LUMIVANE_UNTRANSLATED") != 0;
    // With English chosen the current table is left empty, so without this test every key looked
    // up would be reported.
    if (logMissing && !m_current.isEmpty()) {
        // Pictures are drawn on loader threads, which translate too.
        static QMutex guard;
        // Shared by all Translations objects and not cleared on a language change: a key reported
        // for zh is not reported again for ja in the same run.
        static QSet<QString> told;
        const QMutexLocker lock(&guard);
        if (!told.contains(key)) {
            told.insert(key);
            qCInfo(lcI18n).noquote() << "untranslated:" << key;
        }
    }
    if (auto it = m_english.constFind(key); it != m_english.constEnd())
        return *it;
    return key;
}

const Translations &Translations::identity()
{
    static const Translations none;
    return none;
}

const QStringList &supportedLocales()
{
    static const QStringList locales{QStringLiteral("en"), QStringLiteral("zh_CN"), QStringLiteral("ja")};
    return locales;
}

QString startingLocale(const QString &stored, const QString &deviceLocale)
{
    if (!stored.isEmpty() && supportedLocales().contains(stored))
        return stored;
    QString device = deviceLocale;
    // Example: zh-Hans-CN gives language zh and country CN, which selects zh_CN. zh_TW fails the
    // country test and ends as en, while ja_JP selects ja, which asks for no country.
    device.replace(u'-', u'_');
    const QString language = device.section(u'_', 0, 0);
    // Script subtags (zh_Hans_CN) are skipped: the country is the last part.
    const QString country = device.contains(u'_') ? device.section(u'_', -1) : QString();
    for (const QString &candidate : supportedLocales()) {
        const QString lang = candidate.section(u'_', 0, 0);
        const QString ctry = candidate.contains(u'_') ? candidate.section(u'_', 1) : QString();
        if (lang.compare(language, Qt::CaseInsensitive) != 0)
            continue;
        if (!ctry.isEmpty() && ctry.compare(country, Qt::CaseInsensitive) != 0)
            continue;
        return candidate;
    }
    return QStringLiteral("en");
}

Localization::Localization(PreferenceStore &prefs, QString tableDir, QObject *parent)
    : QObject(parent), m_prefs(prefs), m_dir(std::move(tableDir))
{
}

// A file that cannot be opened logs a warning and gives an empty table; text that is not a JSON
// object gives an empty table without one. Values that are not strings are skipped, so their keys
// fall back to English.
QHash<QString, QString> readTranslationTable(const QString &dir, const QString &locale)
{
    QHash<QString, QString> table;
    QFile file(dir + u'/' + fileStem(locale) + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcI18n) << "translation table missing:" << file.fileName();
        return table;
    }
    const QJsonObject obj = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    return table;
}

Translations loadTranslations(const QString &dir, const QString &locale)
{
    const QString chosen = supportedLocales().contains(locale) ? locale : QStringLiteral("en");
    return Translations(chosen == QLatin1String("en") ? QHash<QString, QString>{} : readTranslationTable(dir, chosen),
                        readTranslationTable(dir, QStringLiteral("en")));
}

QHash<QString, QString> Localization::readTable(const QString &locale) const
{
    return readTranslationTable(m_dir, locale);
}

void Localization::init(const QString &deviceLocale)
{
    // English is the last table a lookup tries, so its absence stops the start, while a missing zh
    // or ja table only logs a warning.
    if (!QFile::exists(m_dir + QStringLiteral("/en.json")))
        throw std::runtime_error("English translation table not found");
    m_english = readTable(QStringLiteral("en"));
    m_locale = startingLocale(m_prefs.value(kLocaleKey).value_or(QString()), deviceLocale);
    m_translations = Translations(m_locale == QLatin1String("en") ? QHash<QString, QString>{} : readTable(m_locale),
                                  m_english);
}

void Localization::setLocale(const QString &locale)
{
    if (!supportedLocales().contains(locale))
        return;
    m_locale = locale;
    m_translations = Translations(locale == QLatin1String("en") ? QHash<QString, QString>{} : readTable(locale),
                                  m_english);
    m_prefs.setValue(kLocaleKey, locale);
    // Emitted last, so directly connected slots already read the new locale and texts.
    emit localeChanged();
}
