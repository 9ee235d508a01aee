#include "qmlharness.h"

#include "appshell.h"
#include "assetimageprovider.h"
#include "pagecontroller.h"
#include "netimageprovider.h"
#include "core/i18n/localization.h"
#include "core/theme/themetable.h"
#include "equipment/pictures/pictures.h"
#include "core/ui/findnamed.h"

#include <QMutex>
#include <QQuickItem>
#include <QTest>
#include <QQuickStyle>
#include <QThread>
#include <atomic>
#include <functional>
#include <QtQml/qqmlextensionplugin.h>

// How long the page's cells may take to be built: a bound a failing build
// meets, wide enough that a machine busy with other builds never does.
static constexpr int kBuiltWithinMs = 60000;

Q_IMPORT_QML_PLUGIN(LumivanePlugin)

namespace {
// Messages arrive on any thread (pictures are fetched and drawn on loader
// threads), so the list is only touched under its lock.
QMutex g_warningsLock;
QStringList g_warnings;
std::atomic<QtMessageHandler> g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    // Our own console lines (category "lumivane") are expected output, not faults.
    const bool ours = ctx.category && qstrcmp(ctx.category, "lumivane") == 0;
    if (type != QtDebugMsg && type != QtInfoMsg && !ours) {
        QMutexLocker lock(&g_warningsLock);
        g_warnings.append(msg);
    }
    if (const QtMessageHandler previous = g_previous.load())
        previous(type, ctx, msg);
}
} // namespace

QmlHarness::QmlHarness(Platform platform, const QString &tableDir)
{
    clearWarnings();
    g_previous = qInstallMessageHandler(capture);
    static bool styled = false;
    if (!styled) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        styled = true;
    }
    localization = std::make_unique<Localization>(
        prefs, tableDir.isEmpty() ? QStringLiteral(":/Lumivane/assets/langs") : tableDir);
    localization->init(QStringLiteral("en_US"));
    translator = std::make_unique<JsonTranslator>(*localization);
    QCoreApplication::installTranslator(translator.get());
    theme = std::make_unique<ThemeSwitcher>(prefs);
    shell = std::make_unique<AppShell>(*theme, *localization);
    AppShell::setInstance(shell.get());
    page = std::make_unique<PageController>(*theme, *localization, urls, platform);
    PageController::setInstance(page.get());
    page->setPreferences(&prefs);
    page->setCredentials(&credentials);
    page->setNativeChannel(&channel);
}

namespace {
void stopPictureLoader(QQmlEngine *engine)
{
    if (!engine)
        return;
    // On the engine's destruction Qt 6.4 posts its picture loader thread a
    // job check, which wakes it, then the deferred delete that ends the
    // thread, waking it again only after letting go of its queue: the thread,
    // already awake, can end and free its event dispatcher in between, and
    // that wake-up writes to freed memory (now and then, on a busy machine).
    // Ended here first, the thread is gone before anything posts to it.
    for (QThread *thread : engine->findChildren<QThread *>(Qt::FindDirectChildrenOnly)) {
        if (qstrcmp(thread->metaObject()->className(), "QQuickPixmapReader") != 0)
            continue;
        thread->quit();
        thread->wait();
    }
}
} // namespace

QmlHarness::~QmlHarness()
{
    stopPictureLoader(engine.get());
    engine.reset();
    QCoreApplication::removeTranslator(translator.get());
    qInstallMessageHandler(g_previous);
    page.reset();
    PageController::setInstance(nullptr);
    AppShell::setInstance(nullptr);
}

bool QmlHarness::load(bool laterPanels)
{
    engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->addImageProvider(QStringLiteral("assets"), new AssetImageProvider(pictureFor));
    engine->addImageProvider(QStringLiteral("net"), new NetImageProvider);
    QObject::connect(localization.get(), &Localization::localeChanged, engine.get(), &QQmlEngine::retranslate);
    engine->load(QUrl(QStringLiteral("qrc:/Lumivane/src/main_screen/ui/MainPage.qml")));
    if (engine->rootObjects().isEmpty())
        return false;
    page->start(network, &deepLinks, versionCheck);
    // The page's cells are built after its first frame; tests look at the whole page.
    QQuickItem *row = findNamedItem(window()->contentItem(), QStringLiteral("responsiveRow"));
    if (!row || !QTest::qWaitFor([row] { return row->property("complete").toBool(); }, kBuiltWithinMs))
        return false;
    return !laterPanels || buildLaterPanels();
}

static void forEachItem(QQuickItem *item, const std::function<void(QQuickItem *)> &f)
{
    f(item);
    for (QQuickItem *child : item->childItems())
        forEachItem(child, f);
}

bool QmlHarness::buildLaterPanels()
{
    QQuickItem *root = window()->contentItem();
    for (;;) {
        QQuickItem *pending = nullptr;
        forEachItem(root, [&](QQuickItem *i) {
            if (!pending && i->isVisible() && i->objectName().startsWith(QLatin1String("lazy:"))
                && !i->property("built").toBool())
                pending = i;
        });
        if (!pending)
            break;
        scrollToItem(pending);
        if (!QTest::qWaitFor([pending] { return pending->property("built").toBool(); }, kBuiltWithinMs))
            return false;
    }
    forEachItem(root, [](QQuickItem *i) {
        if (i->inherits("QQuickFlickable"))
            i->setProperty("contentY", 0);
    });
    return true;
}

QQuickWindow *QmlHarness::window() const
{
    if (!engine || engine->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(engine->rootObjects().first());
}

QObject *QmlHarness::find(const QString &objectName) const
{
    QQuickWindow *w = window();
    if (w && w->objectName() == objectName)
        return w;
    return findNamed(w, objectName);
}

QStringList QmlHarness::warnings() const
{
    QMutexLocker lock(&g_warningsLock);
    return g_warnings;
}

void QmlHarness::clearWarnings()
{
    QMutexLocker lock(&g_warningsLock);
    g_warnings.clear();
}
