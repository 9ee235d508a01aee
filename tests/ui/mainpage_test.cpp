#include "appshell.h"
#include "eventwaits.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QSet>
#include <QTest>
#include <functional>

class MainPageTest : public QObject {
    Q_OBJECT
private slots:
    void loadsWithoutWarnings()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(h.window());
        QCOMPARE(h.window()->title(), QStringLiteral("Lumivane"));
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The lowest panels are built when scrolled near, and then show the page as
    // it is: a tile opened before keeps open, a value changed before is shown.
    void lowerPanelsWaitForTheScroll()
    {
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, 915));
        NEED(lazy, h, QStringLiteral("lazy:optionsPanel"));
        QVERIFY(QTest::qWaitFor([&] { return h.window()->isExposed(); }));
        QVERIFY(!lazy->property("built").toBool());
        QVERIFY(!h.find(QStringLiteral("optionsPanel")));

        h.page->setState([](MyHomePageState &s) { s.enemydefinput = 30; });
        NEED_AS(QObject, options, panelsOf(h), QStringLiteral("optionsPanel"));
        QVERIFY(QMetaObject::invokeMethod(options, "setTileExpanded", Q_ARG(QString, QStringLiteral("usualBuffs")),
                                          Q_ARG(bool, true)));
        scrollToItem(lazy);
        QVERIFY(need<QObject>(h, QStringLiteral("optionsPanel")));
        NEED_AS(QObject, optionsTileUsualBuffs, h, QStringLiteral("optionsTile:usualBuffs"));
        QTRY_VERIFY(optionsTileUsualBuffs->property("expanded").toBool());
        // The defence panel stands above it: scrolled past, so built too.
        QTRY_COMPARE(textOf(h, QStringLiteral("slider:enemydefinput:label")),
                     h.page->tr(QStringLiteral("EnemyDefenceDebuff")) + QStringLiteral("%: 30%"));

        // Kept when scrolled away.
        NEED(cell1, h, QStringLiteral("cell1"));
        scrollToItem(cell1);
        QVERIFY(settle());
        QVERIFY(h.find(QStringLiteral("optionsPanel")));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Raised buttons, drop-downs and the bar draw their shadows: an effect layer
    // would cost each an offscreen texture and a render pass on every frame.
    // Rows clip only when they overflow (a clip splits the draw batches).
    void pageDrawsNoEffectLayers()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, 412, 915));
        QStringList layered;
        int overflowing = 0;
        QSet<QObject *> closedPopups; // a drop-down's list is reached through its box
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (auto *layer = item->property("layer").value<QObject *>(); layer && layer->property("enabled").toBool())
                layered << QString::fromLatin1(item->metaObject()->className()) + u' '
                               + (item->parentItem() ? item->parentItem()->objectName() : QString());
            if (item->inherits("QQuickFlickable") && item->property("contentWidth").toReal() > item->width() + 1) {
                ++overflowing;
                if (!item->clip())
                    layered << QStringLiteral("unclipped overflowing row ") + item->objectName();
            }
            if (auto *list = item->property("popup").value<QObject *>(); list && list->inherits("QQuickPopup"))
                closedPopups << list;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(h.window()->contentItem());
        // Closed dialogs and drop-down lists keep no shadow layer either.
        for (QObject *popup : h.window()->findChildren<QObject *>())
            if (popup->inherits("QQuickPopup"))
                closedPopups << popup;
        for (QObject *popup : QSet<QObject *>(closedPopups))
            if (auto *background = popup->property("background").value<QQuickItem *>();
                background && !popup->property("visible").toBool())
                walk(background);
        QVERIFY2(layered.isEmpty(), qPrintable(layered.join(u", ")));
        QVERIFY(overflowing > 0); // a phone's width makes some rows scroll
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void themeAndLanguageRebind()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(need<QObject>(h, QStringLiteral("appBarTitle")));
        h.shell->setThemeId(12);
        QCOMPARE(h.shell->primary(), QColor(QStringLiteral("#F44336")));
        QCOMPARE(h.prefs.values.value(QStringLiteral("selectedThemeId")), QStringLiteral("12"));
        h.shell->setLocale(QStringLiteral("zh_CN"));
        NEED_AS(QObject, appBarTitle, h, QStringLiteral("appBarTitle"));
        QCOMPARE(appBarTitle->property("text").toString(), h.shell->tr(QStringLiteral("title")));
        QVERIFY(h.shell->tr(QStringLiteral("title")) != QStringLiteral("title"));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(MainPageTest)
#include "mainpage_test.moc"
