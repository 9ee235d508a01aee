#pragma once
#include <QColor>
#include <QObject>
#include <QTranslator>
#include <QtQml/qqmlregistration.h>

class Localization;
class ThemeSwitcher;
class QQmlEngine;
class QJSEngine;

// Serves qsTr() from our JSON tables so static QML texts follow the language.
class JsonTranslator : public QTranslator {
public:
    explicit JsonTranslator(const Localization &loc) : m_loc(loc) {}
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    const Localization &m_loc;
};

// The application frame's view of the theme switcher and the localisation layer.
class AppShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int themeId READ themeId NOTIFY themeChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY themeChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY themeChanged)
    // Where the theme meets text: the fill under it, the text and icons on
    // that fill, and the theme's text on white is themeFill again.
    Q_PROPERTY(QColor themeFill READ themeFill NOTIFY themeChanged)
    Q_PROPERTY(QColor onThemeFill READ onThemeFill NOTIFY themeChanged)
    Q_PROPERTY(bool hasPrimary READ hasPrimary NOTIFY themeChanged)
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)
public:
    AppShell(ThemeSwitcher &theme, Localization &loc, QObject *parent = nullptr);
    static AppShell *create(QQmlEngine *, QJSEngine *);
    static void setInstance(AppShell *shell);

    int themeId() const;
    QColor primary() const;
    QColor accent() const;
    QColor themeFill() const;
    QColor onThemeFill() const;
    bool hasPrimary() const;
    QString locale() const;
    Q_INVOKABLE QString tr(const QString &key) const;
    Q_INVOKABLE void setLocale(const QString &locale);
    Q_INVOKABLE void setThemeId(int id);

signals:
    void themeChanged();
    void localeChanged();

private:
    ThemeSwitcher &m_theme;
    Localization &m_loc;
};
