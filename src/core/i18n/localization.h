#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class PreferenceStore;

// A translation table: key -> text. Missing keys fall back to English, then to
// the key itself.
class Translations {
public:
    Translations() = default;
    Translations(QHash<QString, QString> current, QHash<QString, QString> english)
        : m_current(std::move(current)), m_english(std::move(english)) {}
    QString tr(const QString &key) const;
    // Identity translation: every key shown as itself (for tests and fallbacks).
    static const Translations &identity();

private:
    QHash<QString, QString> m_current;
    QHash<QString, QString> m_english;
};

// Supported locales in order: "en", "zh_CN", "ja"; English is the fallback.
const QStringList &supportedLocales();

// The stored locale when there is one; else the first supported locale that
// matches the device's (same language, and same country where the supported
// locale names one); else English.
QString startingLocale(const QString &stored, const QString &deviceLocale);

// One language's JSON table from a folder; empty (and a console line) when missing.
QHash<QString, QString> readTranslationTable(const QString &dir, const QString &locale);
// The tables of a supported locale with English beneath; English for any other.
Translations loadTranslations(const QString &dir, const QString &locale);

// Loads the JSON tables from a folder and persists the choice under "locale".
class Localization : public QObject {
    Q_OBJECT
public:
    Localization(PreferenceStore &prefs, QString tableDir, QObject *parent = nullptr);
    // Reads the stored locale and the device's; throws std::runtime_error when
    // the English table cannot be read.
    void init(const QString &deviceLocale);
    QString locale() const { return m_locale; }
    void setLocale(const QString &locale);
    const Translations &translations() const { return m_translations; }
    QString tr(const QString &key) const { return m_translations.tr(key); }

signals:
    void localeChanged();

private:
    QHash<QString, QString> readTable(const QString &locale) const;
    PreferenceStore &m_prefs;
    QString m_dir;
    QString m_locale = QStringLiteral("en");
    QHash<QString, QString> m_english;
    Translations m_translations;
};
