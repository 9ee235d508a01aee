#pragma once
#include "memorypreferences.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <memory>

class Localization;
class ThemeSwitcher;
class AppShell;
class JsonTranslator;
class PageController;

#include "core/platform/platform.h"
#include "core/platform/urlopener.h"
#include "fakecredentials.h"
#include "fakedeeplinks.h"
#include "recordingchannel.h"
#include "main_screen/lifecycle/versioncheck.h"

class QNetworkAccessManager;

class FakeUrlOpener : public UrlOpener {
public:
    bool canOpen(const QUrl &url) const override { return isWebUrl(url); }
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return browser;
    }
    QList<QUrl> opened;
    bool browser = true; // false: no browser can be started

};

// Loads the real QML module offscreen with in-memory platform services and
// records every warning the engine or Qt prints while it lives.
class QmlHarness {
public:
    // `tableDir`: the folder of the language tables, the app's own when empty.
    explicit QmlHarness(Platform platform = Platform::Linux, const QString &tableDir = {});
    ~QmlHarness();

    // Loads the page and waits until all of it is built. Panels built only when
    // scrolled near are built the way a player would: by scrolling down to each
    // once (then the page is back at its top); `buildLaterPanels` false leaves them.
    bool load(bool buildLaterPanels = true);
    // Scrolls to every panel not built yet and waits for it; views back at their tops.
    bool buildLaterPanels();
    QQuickWindow *window() const;
    QObject *find(const QString &objectName) const;
    template <class T> T *find(const QString &objectName) const { return qobject_cast<T *>(find(objectName)); }
    QStringList warnings() const;
    void clearWarnings();

    MemoryPreferences prefs;
    std::unique_ptr<Localization> localization;
    std::unique_ptr<ThemeSwitcher> theme;
    std::unique_ptr<JsonTranslator> translator;
    std::unique_ptr<AppShell> shell;
    FakeUrlOpener urls;
    FakeCredentials credentials;
    RecordingChannel channel;
    // load() starts the page with these: no version check unless a test sets
    // a network (and points versionCheck at a local server).
    FakeDeepLinks deepLinks;
    QNetworkAccessManager *network = nullptr;
    VersionCheckConfig versionCheck;
    std::unique_ptr<PageController> page;
    std::unique_ptr<QQmlApplicationEngine> engine;
};

// Fails the current test when QML printed a warning.
#define QVERIFY_NO_QML_WARNINGS(h) QVERIFY2((h).warnings().isEmpty(), qPrintable((h).warnings().join(u'\n')))
