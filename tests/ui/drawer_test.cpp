#include "appshell.h"
#include "core/config.h"
#include "core/i18n/localization.h"
#include "core/theme/themetable.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QTest>

class DrawerTest : public QObject {
    Q_OBJECT
private slots:
    void tapCharacterRebuildsOnce()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QTRY_VERIFY(h.page->rebuildCount() > 0);
        QTest::qWait(50);
        const int before = h.page->rebuildCount();

        QMetaObject::invokeMethod(h.find(QStringLiteral("drawer")), "open");
        QTRY_VERIFY(h.find(QStringLiteral("drawer:char:eula")));
        auto *entry = qobject_cast<QQuickItem *>(h.find(QStringLiteral("drawer:char:eula")));
        QVERIFY(entry);
        QTRY_VERIFY(entry->isVisible() && entry->mapToScene({0, 0}).x() >= 0);
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, entry->mapToScene({entry->width() / 2, entry->height() / 2}).toPoint());

        QTRY_COMPARE(h.page->state().currentcharacter, QStringLiteral("eula"));
        QCOMPARE(h.theme->themeId(), 5);
        QTRY_COMPARE(h.find(QStringLiteral("appBarVersion"))->property("text").toString(),
                     QStringLiteral("ver ") + h.shell->tr(QStringLiteral("eula")) + appConfig().version);
        QTest::qWait(50);
        QCOMPARE(h.page->rebuildCount(), before + 1);
        QVERIFY(h.find(QStringLiteral("drawer"))->property("opened").toBool()); // stays open
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A page opened from the open drawer lies above it and its back arrow
    // answers a click; back on the main screen the drawer is open again.
    void pageOpensOverTheDrawerAndBackShowsIt()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QObject *drawer = h.find(QStringLiteral("drawer"));
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());

        h.page->drawerTap(QStringLiteral("page:RevudAvidPage"));
        QTRY_VERIFY(h.find(QStringLiteral("backButton")));
        auto *stack = h.find<QQuickItem>(QStringLiteral("pageStack"));
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(!drawer->property("visible").toBool()); // nothing of it over the page
        auto *back = h.find<QQuickItem>(QStringLiteral("backButton"));
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, back->mapToScene({back->width() / 2, back->height() / 2}).toPoint());

        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        QTRY_VERIFY(drawer->property("opened").toBool());
        // The page behind it is dimmed as on a plain opening.
        auto *popupItem = drawer->property("contentItem").value<QQuickItem *>()->parentItem();
        int dimmers = 0;
        for (QQuickItem *sibling : popupItem->parentItem()->childItems())
            if (sibling != popupItem && sibling->isVisible() && sibling->width() == h.window()->width()) {
                ++dimmers;
                QTRY_COMPARE(sibling->opacity(), 1.0);
            }
        QCOMPARE(dimmers, 1);
        // Closed by the user, it stays closed across the next page.
        QMetaObject::invokeMethod(drawer, "close");
        QTRY_VERIFY(!drawer->property("visible").toBool());
        h.page->drawerTap(QStringLiteral("page:RevudAvidPage"));
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QTRY_VERIFY(!stack->property("busy").toBool());
        back = h.find<QQuickItem>(QStringLiteral("backButton"));
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, back->mapToScene({back->width() / 2, back->height() / 2}).toPoint());
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        QTRY_VERIFY(!stack->property("busy").toBool());
        QTest::qWait(50);
        QVERIFY(!drawer->property("visible").toBool());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void languageAndPages()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QMetaObject::invokeMethod(h.find(QStringLiteral("drawer")), "open");
        h.page->drawerTap(QStringLiteral("lang:zh_CN"));
        QCOMPARE(h.localization->locale(), QStringLiteral("zh_CN"));
        QCOMPARE(h.prefs.values.value(QStringLiteral("locale")), QStringLiteral("zh_CN"));
        QTRY_VERIFY(h.find(QStringLiteral("drawer:page:VideoPage")) || h.page->drawer()->property("count").toInt() > 0);
        auto *drawer = qobject_cast<KeyedListModel *>(h.page->drawer());
        QTRY_VERIFY(drawer->indexOfKey(QStringLiteral("page:VideoPage")) >= 0);

        QSignalSpy pages(h.page.get(), &PageController::pageRequested);
        h.page->drawerTap(QStringLiteral("page:RevudAvidPage"));
        QCOMPARE(pages.count(), 1);
        QTRY_VERIFY(h.find(QStringLiteral("revudAvidPage")));

        h.page->drawerTap(QStringLiteral("website"));
        QCOMPARE(h.urls.opened.size(), 1);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The update notice under "Official Website" stays inside the drawer on a
    // phone in every language, wrapping (and its row growing) where it is long.
    void updateNoticeStaysInsideTheDrawer_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("zh") << QStringLiteral("zh_CN");
        QTest::newRow("ja") << QStringLiteral("ja");
    }
    void updateNoticeStaysInsideTheDrawer()
    {
        QFETCH(QString, locale);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, 412, 915));
        h.page->selectlanguage(locale);
        h.page->setState([](MyHomePageState &s) {
            s.serverversion = QStringLiteral("2.10");
            s.updateavailable = true;
        });
        QObject *drawer = h.find(QStringLiteral("drawer"));
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        QQuickItem *subtitle = nullptr;
        QTRY_VERIFY((subtitle = h.find<QQuickItem>(QStringLiteral("drawerSubtitle:website"))));
        QTRY_VERIFY(subtitle->property("text").toString().contains(QStringLiteral("2.10")));
        auto *row = h.find<QQuickItem>(QStringLiteral("drawer:website"));
        auto *panel = drawer->property("contentItem").value<QQuickItem *>()->parentItem();
        QVERIFY(row && panel);
        const QRectF inside = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        const QRectF drawn = subtitle->mapRectToScene(
            QRectF(0, 0, subtitle->property("contentWidth").toReal(), subtitle->property("contentHeight").toReal()));
        QVERIFY2(drawn.right() <= inside.right() - 8, qPrintable(QStringLiteral("%1 > %2").arg(drawn.right()).arg(inside.right())));
        const QRectF rowRect = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        QVERIFY2(rowRect.contains(drawn), qPrintable(locale));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(DrawerTest)
#include "drawer_test.moc"
