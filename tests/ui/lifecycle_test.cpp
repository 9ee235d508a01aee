/*
 * Follows the page from its start: the version check whose outcome the drawer's website row
 * reports, and the links that open the widget setup page. A local HTTP fixture or a closed port
 * plays the server, and the harness's deepLinks object plays the system that delivers links.
 * Network, version data and launch link are set before load(), because the page acts on them as it
 * starts. Results arrive through the event loop, so they are polled for, and settle() is used
 * where nothing is expected to change.
 */
#include "closedport.h"
#include "core/i18n/localization.h"
#include "core/models/keyedlistmodel.h"
#include "eventwaits.h"
#include "httpfixture.h"
#include "main_screen/lifecycle/unilinks.h"
#include "pagecontroller.h"
#include "lookups.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>

namespace {
// Null when the stack is not found, so callers check it before reading properties.
QObject *topPage(const QmlHarness &h)
{
    auto *stack = need<QObject>(h, QStringLiteral("pageStack"));
    return stack ? stack->property("currentItem").value<QObject *>() : nullptr;
}

// Returns -1 without a stack, a depth no test expects. The main page alone counts as 1.
int depth(const QmlHarness &h)
{
    auto *stack = need<QObject>(h, QStringLiteral("pageStack"));
    return stack ? stack->property("depth").toInt() : -1;
}

// What the drawer, opened, shows on its website row.
QVariant websiteRole(const QmlHarness &h, const char *role)
{
    auto *popup = need<QObject>(h, QStringLiteral("drawer"));
    if (!popup)
        return {};
    // The QTRY macros evaluate their expression again on each poll, so this runs many times in one
    // test.
    QMetaObject::invokeMethod(popup, "open");
    auto *drawer = qobject_cast<KeyedListModel *>(h.page->drawer());
    return drawer->get(drawer->indexOfKey(QStringLiteral("website")), QString::fromLatin1(role));
}
} // namespace

class PageLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    void newerVersionShowsInDrawer()
    {
        HttpFixture server;
        QVERIFY(server.start());
        server.setResponder([](const HttpFixture::Request &) {
            return HttpFixture::Reply{200, R"({"data":{"id":1,"attributes":{"version":"2.2"}}})"};
        });
        // Declared ahead of the harness, which keeps a pointer to it, so that it is destroyed
        // later.
        QNetworkAccessManager network;
        QmlHarness h;
        h.network = &network;
        h.versionCheck = {server.baseUrl().toString(), QStringLiteral("2.1")};
        QVERIFY(h.load());
        QTRY_VERIFY(websiteRole(h, "alert").toBool());
        QCOMPARE(websiteRole(h, "subtitle").toString(), QStringLiteral("New version 2.2 is available,please update"));
        // Opening the drawer again and again while polling must not send further requests.
        QCOMPARE(server.requests().size(), 1);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // No server: the drawer says the check failed, never that this is the
    // latest version; nothing else changes.
    void unreachableServerSaysTheCheckFailed()
    {
        ClosedPort closed;
        QVERIFY(closed.isValid());
        QNetworkAccessManager network;
        QmlHarness h;
        h.network = &network;
        h.versionCheck = {closed.url(), QStringLiteral("2.1")};
        // Set up before load(), so the reply's end cannot be missed.
        QSignalSpy answered(&network, &QNetworkAccessManager::finished);
        QVERIFY(h.load());
        QTRY_COMPARE(answered.count(), 1);
        QTRY_COMPARE(websiteRole(h, "subtitle").toString(), QStringLiteral("Could not check for a newer version"));
        QCOMPARE(websiteRole(h, "alert").toBool(), false);
        // A failed check leaves the app's own version in place, 2.1 here.
        QCOMPARE(h.page->state().serverversion, QStringLiteral("2.1"));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Until the check has its answer the drawer says it is checking, never
    // that this is the latest version; then it says the answer. A server that
    // sends its reply a few bytes at a time ends the check at its bound.
    void drawerSaysCheckingUntilTheCheckEnds_data()
    {
        QTest::addColumn<bool>("trickle"); // else the answer is held, then sent
        QTest::addColumn<QString>("after");
        QTest::newRow("answered") << false << "New version 2.2 is available,please update";
        QTest::newRow("trickles past the bound") << true << "Could not check for a newer version";
    }
    void drawerSaysCheckingUntilTheCheckEnds()
    {
        QFETCH(bool, trickle);
        QFETCH(QString, after);
        HttpFixture server;
        QVERIFY(server.start());
        server.setResponder([trickle](const HttpFixture::Request &) {
            if (!trickle) {
                HttpFixture::Reply r{200, R"({"data":{"id":1,"attributes":{"version":"2.2"}}})"};
                // Held back until release(0), which leaves time to read the text shown meanwhile.
                r.hold = true;
                return r;
            }
            HttpFixture::Reply r{200, R"({"data":)"};
            // Announces 1,073,741,824 bytes for a body of 8, so the reply cannot complete and only
            // the time bound can end the check.
            r.announced = qint64(1) << 30;
            return r;
        });
        QNetworkAccessManager network;
        QmlHarness h;
        h.network = &network;
        // The app's 30 s, cut for the test; a pause still has 30 s.
        h.versionCheck = {server.baseUrl().toString(), QStringLiteral("2.1"), 1500};
        QVERIFY(h.load());
        QVERIFY(server.waitForRequests(1));
        if (!trickle) {
            QVERIFY(settle());
            QCOMPARE(websiteRole(h, "subtitle").toString(), QStringLiteral("Checking for a newer version…"));
            QCOMPARE(websiteRole(h, "alert").toBool(), false);
            // Has to come within the 1500 ms given above, or the check would end as failed in this
            // row too.
            server.release(0);
        }
        // Waits far longer than the bound, so a slow machine does not fail the test.
        QTRY_COMPARE_WITH_TIMEOUT(websiteRole(h, "subtitle").toString(), after, 30000);
        QCOMPARE(websiteRole(h, "alert").toBool(), !trickle);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void launchLinkOpensSetupPage()
    {
        QmlHarness h(Platform::IOS);
        // The link the app was started with; the page asks for it while loading and puts the setup
        // page on top, making the depth 2.
        h.deepLinks.initialLink = kAppWidgetLink;
        QVERIFY(h.load());
        QTRY_COMPARE(depth(h), 2);
        QObject *top = topPage(h);
        QVERIFY(top);
        QCOMPARE(top->property("pageName").toString(), QStringLiteral("AppWidgetPage"));
        QCOMPARE(top->property("pageTitle").toString(), QStringLiteral("Setup Widget"));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A link while the app runs closes what is above the main page first.
    void laterLinkReturnsToMainPageFirst()
    {
        QmlHarness h(Platform::IOS);
        QVERIFY(h.load());
        // The question for a launch link must be over before pages are opened, so it cannot mix
        // with the link sent later.
        QTRY_COMPARE(h.deepLinks.asked, 1);
        h.page->drawerTap(QStringLiteral("page:RevudAvidPage"));
        h.page->drawerTap(QStringLiteral("page:WebsitePage"));
        // The main page and the two just opened make 3.
        QTRY_COMPARE(depth(h), 3);
        NEED_AS(QObject, drawer, h, QStringLiteral("drawer"));
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        // A dialog declared deep inside the page, as the cards declare theirs.
        QQmlComponent component(h.engine.get());
        component.setData("import QtQuick.Controls\nDialog { modal: true; width: 100; height: 100 }", QUrl());
        NEED_AS(QObject, cell, h, QStringLiteral("responsiveRow"));
        // The parent given here is the visual one, which a popup needs to be shown.
        QObject *dialog = component.createWithInitialProperties({{QStringLiteral("parent"), QVariant::fromValue(cell)}});
        QVERIFY2(dialog, qPrintable(component.errorString()));
        // This is ownership: the created object belongs to the caller until it gets a parent, and
        // it now goes when the cell does.
        dialog->setParent(cell);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());

        // A link other than the widget one must leave the stack alone. No change can be waited
        // for, so the events are run through first.
        emit h.deepLinks.linkReceived(QStringLiteral("tarnwick://widget/open/"));
        QVERIFY(settle());
        QCOMPARE(depth(h), 3);

        emit h.deepLinks.linkReceived(kAppWidgetLink);
        // The stack goes from 3 back to the main page and then up to 2. Closing just one page
        // would also give 2, so the top page's name is checked as well.
        QTRY_COMPARE(depth(h), 2);
        QObject *top = topPage(h);
        QVERIFY(top);
        QCOMPARE(top->property("pageName").toString(), QStringLiteral("AppWidgetPage"));
        // A popup stays visible until its closing animation ends, hence the wait.
        QTRY_VERIFY(!drawer->property("visible").toBool());
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Neither way in may work on Linux: the launch link is not even asked for, and one sent while
    // running leaves the main page alone on the stack.
    void desktopIgnoresLinks()
    {
        QmlHarness h(Platform::Linux);
        h.deepLinks.initialLink = kAppWidgetLink;
        QVERIFY(h.load());
        emit h.deepLinks.linkReceived(kAppWidgetLink);
        QVERIFY(settle());
        QCOMPARE(h.deepLinks.asked, 0);
        QCOMPARE(depth(h), 1);
    }
};

LUMIVANE_TEST(PageLifecycleTest)
#include "lifecycle_test.moc"
