/*
 * Drives the two pages that fetch lists from a server through a failed load and a retry, looking
 * only at what the window shows. A local HTTP fixture plays the server, and its two fields decide
 * the next reply, so a test turns failure into success by setting a field. The test table pairs
 * each page with three kinds of failure. Each row first checks the notice, then lets the server
 * answer, taps retry and checks the list and its page count.
 */
#include "appshell.h"
#include "closedport.h"
#include "httpfixture.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QTest>

namespace {
// Fails every list request with `failStatus` (200: a body that is no JSON)
// until it answers; then one build (#7) in 2 pages, one video in 3 pages.
struct ListServer {
    HttpFixture server;
    int failStatus = 503;
    bool answering = false;

    ListServer()
    {
        // The lambda holds this, so the object must stay where it was built while requests can
        // arrive. Both fields are read anew on each request, so a change counts from the next one.
        server.setResponder([this](const HttpFixture::Request &req) {
            // Checked before the failure branch, so the version request succeeds even while lists
            // fail.
            if (req.url.path() == QLatin1String("/api/version"))
                return HttpFixture::Reply{200, "{\"data\":{\"attributes\":{\"version\":\"2.1\"}}}"};
            if (!answering)
                return HttpFixture::Reply{failStatus, failStatus == 200 ? QByteArray("<html>busy</html>")
                                                                        : QByteArray("{\"error\":{\"status\":503}}")};
            if (req.url.path() == QLatin1String("/api/dbuilds"))
                return HttpFixture::Reply{200, "{\"data\":[" + buildItem() + "],\"meta\":{\"pagination\":{\"pageCount\":2}}}"};
            return HttpFixture::Reply{200, "{\"data\":[{\"id\":4,\"attributes\":{\"title\":\"Hu Tao\",\"user\":\"someone\","
                                           "\"videolink\":\"https://video.example/4\"}}],"
                                           "\"meta\":{\"pagination\":{\"pageCount\":3}}}"};
        });
    }

    // Build #7, whose record the card can draw.
    static QByteArray buildItem()
    {
        // JSON inside a JSON string: the escaped quotes reach the client as \" and buildinfo
        // arrives as text that has to be parsed a second time.
        const QByteArray record = "{\\\"character\\\":\\\"hutao\\\",\\\"Constellation\\\":1,\\\"weapon\\\":\\\"homa\\\","
                                  "\\\"weaponref\\\":1,\\\"artifactAselect\\\":\\\"witch\\\",\\\"artifactBselect\\\":\\\"witch\\\"}";
        return "{\"id\":7,\"attributes\":{\"character\":\"hutao\",\"buildinfo\":\"" + record + "\"}}";
    }
};

// An item that does not exist counts as not shown, so a negated check holds whether the page hides
// the item or never created it.
bool shown(QmlHarness &h, const QString &name)
{
    auto *item = h.find<QQuickItem>(name);
    return item && item->isVisible();
}
} // namespace

// A list page whose request fails says so in the player's language, why, and
// offers another try, which shows the list once the server answers.
class ListFailureTest : public QObject {
    Q_OBJECT

private slots:
    // Each kind of failure comes up once per page, in a different language each time.
    void failedListSaysWhyAndTriesAgain_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("failure"); // 0: nothing listens on the port
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("detail");
        QTest::newRow("library, no server, en") << "RevudAvidPage" << 0 << "en" << "The list could not be loaded"
                                                << "The server could not be reached";
        QTest::newRow("library, 503, zh") << "RevudAvidPage" << 503 << "zh_CN" << "无法加载列表" << "获取失败 503";
        QTest::newRow("library, unreadable, ja") << "RevudAvidPage" << 200 << "ja" << "リストを読み込めませんでした"
                                                 << "サーバーの応答を読み取れませんでした";
        QTest::newRow("video, no server, ja") << "VideoPage" << 0 << "ja" << "リストを読み込めませんでした"
                                              << "サーバーに接続できませんでした";
        QTest::newRow("video, 503, en") << "VideoPage" << 503 << "en" << "The list could not be loaded"
                                        << "Failed to get 503";
        QTest::newRow("video, unreadable, zh") << "VideoPage" << 200 << "zh_CN" << "无法加载列表"
                                               << "无法读取服务器的响应";
    }
    void failedListSaysWhyAndTriesAgain()
    {
        QFETCH(QString, page);
        QFETCH(int, failure);
        QFETCH(QString, locale);
        QFETCH(QString, heading);
        QFETCH(QString, detail);
        const bool library = page == QLatin1String("RevudAvidPage");

        ListServer s;
        s.failStatus = failure;
        // Supplies the address for the rows where nothing listens; the fixture takes over this
        // same port later.
        ClosedPort closed;
        QVERIFY(closed.isValid());
        if (failure != 0)
            QVERIFY(s.server.start());
        const QString url = failure == 0 ? closed.url() : s.server.baseUrl().toString();
        // Declared before the harness, which keeps a pointer to it, so it is destroyed after the
        // harness.
        QNetworkAccessManager network;
        QmlHarness h;
        h.network = &network;
        h.versionCheck = {url, QStringLiteral("2.1")};
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, 915));
        h.shell->setLocale(locale);
        h.page->setRestConfig({url, QStringLiteral("https://site.example"), {}});
        h.page->drawerTap(QStringLiteral("page:") + page);
        NEED_AS(QObject, pageStack, h, QStringLiteral("pageStack"));
        // The retry button's position is measured and clicked below, so the page must have stopped
        // moving.
        QTRY_VERIFY(!pageStack->property("busy").toBool()); // slid in

        // The library page has two sections with prefixed names, as in
        // "verifiedBuilds:failure:retry"; the video page has one list with names of its own.
        const QString area = library ? QStringLiteral("verifiedBuilds") : QString();
        const QString notice = library ? area + QStringLiteral(":failure") : QStringLiteral("videoFailure");
        const QString busy = library ? area + QStringLiteral(":busy") : QStringLiteral("videoBusy");
        const QString list = library ? area + QStringLiteral(":list") : QStringLiteral("videoGrid");
        const QString paging = library ? QStringLiteral("verifiedPaging") : QStringLiteral("videoPaging");
        QTRY_VERIFY(shown(h, notice));
        QVERIFY(!shown(h, busy));
        QVERIFY(!shown(h, list));
        QCOMPARE(textOf(h, notice + QStringLiteral(":heading")), heading);
        QCOMPARE(textOf(h, notice + QStringLiteral(":detail")), detail);
        // With no reply there is no page count, and the label stands at one page of one.
        QCOMPARE(textOf(h, paging + QStringLiteral(":label")), QStringLiteral("1/1"));
        NEED(retry, h, notice + QStringLiteral(":retry"));
        QVERIFY(retry->isVisible());
        // Being visible does not rule out lying beyond the window's edge, where the click below
        // would miss.
        QVERIFY(shownRect(h.window()->contentItem()).contains(shownRect(retry)));

        // The server answers now; the tap asks again and the list shows.
        s.answering = true;
        // The page keeps the address it was given, so the server has to come up on that very port.
        // Since answering is already set, the failure status 0 is never sent as a reply.
        if (failure == 0)
            QVERIFY(s.server.start(closed));
        clickCentre(h, retry);
        const QString card = library ? QStringLiteral("buildCard:7") : QStringLiteral("videoCard:0");
        QTRY_VERIFY(shown(h, card));
        QVERIFY(shown(h, list));
        QVERIFY(!shown(h, notice));
        // The count came with the list (the video page asks for it again).
        QTRY_COMPARE(textOf(h, paging + QStringLiteral(":label")), library ? QStringLiteral("1/2") : QStringLiteral("1/3"));
        NEED_AS(QObject, next, h, paging + QStringLiteral(":next"));
        QVERIFY(next->property("enabled").toBool());

        if (library) {
            // The other section was not asked again: it still says why, and
            // its own button brings its list.
            QVERIFY(shown(h, QStringLiteral("allBuilds:failure")));
            NEED_AS(QObject, allBuildsFailureRetry, h, QStringLiteral("allBuilds:failure:retry"));
            // Emits the signal directly instead of clicking with the mouse, so the button need not
            // be within the window.
            QVERIFY(QMetaObject::invokeMethod(allBuildsFailureRetry, "clicked"));
            QTRY_VERIFY(shown(h, QStringLiteral("allBuilds:list")));
            QVERIFY(!shown(h, QStringLiteral("allBuilds:failure")));
            QCOMPARE(textOf(h, QStringLiteral("allPaging:label")), QStringLiteral("1/2"));
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(ListFailureTest)
#include "listfailure_test.moc"
