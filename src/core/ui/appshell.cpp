#include "appshell.h"

#include "core/i18n/localization.h"
#include "core/theme/themetable.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace {
AppShell *g_shell = nullptr;
}

QString JsonTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (!sourceText)
        return {};
    // Qt asks every translator for its own strings under its class names
    // (QGuiApplication's QT_LAYOUT_DIRECTION at each language change, the
    // QML type loader's error texts, which it forms while it tries import
    // locations and namespaces and then mostly drops). Our tables hold none
    // of them: a null answer lets Qt keep its own text, and keeps these out
    // of the untranslated-key list. Our contexts are QML file names, none
    // of which starts with Q and a capital.
    if (context && context[0] == 'Q' && context[1] >= 'A' && context[1] <= 'Z')
        return {};
    return m_loc.tr(QString::fromUtf8(sourceText));
}

AppShell::AppShell(ThemeSwitcher &theme, Localization &loc, QObject *parent)
    : QObject(parent), m_theme(theme), m_loc(loc)
{
    connect(&m_theme, &ThemeSwitcher::themeChanged, this, &AppShell::themeChanged);
    connect(&m_loc, &Localization::localeChanged, this, &AppShell::localeChanged);
}

AppShell *AppShell::create(QQmlEngine *, QJSEngine *)
{
    Q_ASSERT(g_shell);
    QJSEngine::setObjectOwnership(g_shell, QJSEngine::CppOwnership);
    return g_shell;
}

void AppShell::setInstance(AppShell *shell)
{
    g_shell = shell;
}

int AppShell::themeId() const { return m_theme.themeId(); }

bool AppShell::hasPrimary() const { return themeFor(m_theme.themeId()).primary.has_value(); }

QColor AppShell::primary() const
{
    const auto theme = themeFor(m_theme.themeId());
    // The fallback theme is the plain light theme: Material's default blue.
    return QColor(swatchColor(theme.primary.value_or(Swatch::Blue), 500));
}

QColor AppShell::accent() const
{
    const auto theme = themeFor(m_theme.themeId());
    return QColor(accentColor(theme.primary.value_or(Swatch::Blue), 200));
}

QColor AppShell::themeFill() const { return QColor(::themeFill(m_theme.themeId())); }

QColor AppShell::onThemeFill() const { return QColor(textOn(::themeFill(m_theme.themeId()))); }

QString AppShell::locale() const { return m_loc.locale(); }

QString AppShell::tr(const QString &key) const { return m_loc.tr(key); }

void AppShell::setLocale(const QString &locale) { m_loc.setLocale(locale); }

void AppShell::setThemeId(int id) { m_theme.setThemeId(id); }
