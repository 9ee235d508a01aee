/*
 * Builds the page's controller for a benchmark: translations and theme first, then the controller,
 * the set-up's state and one rebuild. The shell and the controller are registered as process-wide
 * instances and cleared by the destructor. So only one BenchPage may exist at a time.
 */
#pragma once
#include "appshell.h"
#include "core/i18n/localization.h"
#include "core/platform/urlopener.h"
#include "core/theme/themetable.h"
#include "memorypreferences.h"
#include "pagecontroller.h"
#include "setups.h"

#include <QCoreApplication>

// The page's C++ side as the app builds it (no window): the controller with
// every publisher, its translations and theme, in memory.
struct BenchPage {
    struct NoUrls : UrlOpener {
        bool canOpen(const QUrl &) const override { return false; }
        bool open(const QUrl &) override { return false; }
    };

    explicit BenchPage(Setup setup)
        : loc(prefs, QStringLiteral(":/Lumivane/assets/langs")), theme(prefs), shell(theme, loc)
    {
        loc.init(QStringLiteral("en_US"));
        theme.setThemeId(setupTheme(setup));
        AppShell::setInstance(&shell);
        page = std::make_unique<PageController>(theme, loc, urls, Platform::Linux);
        PageController::setInstance(page.get());
        applySetup(page->state(), setup);
        page->rebuild();
        // Delivers the events queued during construction now, so they do not fall into a timed
        // loop.
        QCoreApplication::processEvents();
    }
    ~BenchPage()
    {
        page.reset();
        PageController::setInstance(nullptr);
        AppShell::setInstance(nullptr);
    }

    // The order matters: members are built from those declared above them, and destroyed in
    // reverse.
    MemoryPreferences prefs;
    Localization loc;
    ThemeSwitcher theme;
    AppShell shell;
    NoUrls urls;
    std::unique_ptr<PageController> page;
};
