#include "appshell.h"
#include "assetimageprovider.h"
#include "devaids.h"
#include "core/i18n/localization.h"
#include "core/platform/firebase.h"
#include "core/platform/platform.h"
#include "equipment/pictures/pictures.h"
#include "core/theme/themetable.h"
#include "core/ui/findnamed.h"
#include "firstframe.h"
#include "pagecontroller.h"
#include "netimageprovider.h"
#include "platform/desktopurlopener.h"
#include "platform/keychaincredentials.h"
#include "platform/nodeeplinks.h"
#include "platform/nofirebase.h"
#include "platform/nonativechannel.h"
#include "platform/settingspreferences.h"

#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumivanePlugin)
Q_LOGGING_CATEGORY(lcApp, "lumivane")

namespace {
// Dev aid: LUMIVANE_PLATFORM=ios (or android, windows, linux, macos) makes the
// page take that platform's paths, so the iOS-only drawer pages can be reached
// here. Start-up itself (window, Firebase) keeps to the machine it runs on.
Platform pagePlatform(Platform host)
{
    const QString name = qEnvironmentVariable("LUMIVANE_PLATFORM").toLower();
    if (name == QLatin1String("ios"))
        return Platform::IOS;
    if (name == QLatin1String("android"))
        return Platform::Android;
    if (name == QLatin1String("windows"))
        return Platform::Windows;
    if (name == QLatin1String("linux"))
        return Platform::Linux;
    if (name == QLatin1String("macos"))
        return Platform::MacOS;
    return host;
}
} // namespace

int main(int argc, char *argv[])
{
    useSmallPictureAtlas();
    // 1. The toolkit binding.
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lumivane"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumivane"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    const Platform platform = hostPlatform();
    SettingsPreferences prefs;
    try {
        // 2. Firebase only on phones; desktops never touch it.
        if (isPhone(platform)) {
            NoFirebase firebase;
            firebase.initializeApp(DefaultFirebaseOptions::currentPlatform(platform));
        }
        // 4. Localisation (the window step 3 runs once the window exists).
        static Localization loc(prefs, QStringLiteral(":/Lumivane/assets/langs"));
        loc.init(QLocale::system().name());
        static JsonTranslator translator(loc);
        app.installTranslator(&translator);

        static ThemeSwitcher theme(prefs);
        theme.restore();
        static AppShell shell(theme, loc);
        AppShell::setInstance(&shell);
        static DesktopUrlOpener urls;
        static PageController page(theme, loc, urls, pagePlatform(platform));
        PageController::setInstance(&page);
        page.setPreferences(&prefs);
        static KeychainCredentials credentials;
        page.setCredentials(&credentials);
        static NoNativeChannel nativeChannel;
        page.setNativeChannel(&nativeChannel);

        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImageProvider(QStringLiteral("assets"), new AssetImageProvider(pictureFor));
        engine.addImageProvider(QStringLiteral("net"), new NetImageProvider);
        QObject::connect(&loc, &Localization::localeChanged, &engine, &QQmlEngine::retranslate);
        // 3. Desktops: maximise once the window is ready, without holding up start-up.
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app,
                         [platform](QObject *obj, const QUrl &) {
                             auto *window = qobject_cast<QQuickWindow *>(obj);
                             if (!window) {
                                 qCWarning(lcApp) << "main page failed to load";
                                 return;
                             }
                             // Dev aid: a fixed window size for screenshots under a server
                             // without a window manager, where maximising does nothing.
                             const QByteArray devSize = qgetenv("LUMIVANE_WINDOW_SIZE");
                             const qsizetype x = devSize.indexOf('x');
                             if (x > 0) {
                                 const int w = devSize.left(x).toInt(), h = devSize.mid(x + 1).toInt();
                                 if (w > 0 && h > 0) {
                                     window->resize(w, h);
                                     return;
                                 }
                             }
                             if (!isPhone(platform))
                                 QTimer::singleShot(0, window, [window] { window->showMaximized(); });
                         });
        engine.load(QUrl(QStringLiteral("qrc:/Lumivane/src/main_screen/ui/MainPage.qml")));
        if (engine.rootObjects().isEmpty())
            return 1;
        if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first()))
            reportFirstFrameAndExit(window);
        // The main page is in place: version check and (iOS) deep links.
        QNetworkAccessManager network;
        NoDeepLinks deepLinks;
        page.start(&network, &deepLinks);
        // Dev aids for screenshots (character, build file, pages, steps); inert unless set.
        startDevAids(engine, page);
        const int rc = app.exec();
        page.dispose();
        return rc;
    } catch (const std::exception &e) {
        qCCritical(lcApp) << "start-up failed:" << e.what();
        return 1;
    }
}
