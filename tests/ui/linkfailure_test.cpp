#include "appshell.h"
#include "core/palette.h"
#include "eventwaits.h"
#include "httpfixture.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include "core/config.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QTest>

namespace {
// The server: this version, and a video list of one video with a build.
HttpFixture::Reply serverReply(const HttpFixture::Request &req)
{
    if (req.url.path() == QLatin1String("/api/version"))
        return {200, "{\"data\":{\"attributes\":{\"version\":\"2.1\"}}}"};
    return {200, "{\"data\":[{\"id\":4,\"attributes\":{\"title\":\"Hu Tao\",\"user\":\"someone\","
                 "\"videolink\":\"https://video.example/4\",\"dbuildlink\":\"https://site.example/build.html?id=9\"}}],"
                 "\"meta\":{\"pagination\":{\"pageCount\":1}}}"};
}

// Opens a drawer page and waits until it has slid in.
bool openPage(QmlHarness &h, const QString &page)
{
    h.page->drawerTap(QStringLiteral("page:") + page);
    auto *stack = need<QObject>(h, QStringLiteral("pageStack"));
    return stack && QTest::qWaitFor([&] { return stack->property("depth").toInt() == 2 && !stack->property("busy").toBool(); });
}

// Waits until the named item stands whole in the window and has stood still
// there a while (pages and tabs slide in, and under load a slide may skip a
// frame between two looks), then taps it at a pixel strictly inside what the
// window shows of it: the window's right and bottom edges are outside it.
bool tapWhenShown(QmlHarness &h, const QString &name)
{
    QQuickItem *item = nullptr;
    QRectF last;
    QElapsedTimer still;
    const bool shown = QTest::qWaitFor([&] {
        item = h.find<QQuickItem>(name);
        const QRectF now = item ? shownRect(item) : QRectF();
        if (now.isEmpty() || seenRect(item) != now) {
            still.invalidate();
            return false;
        }
        if (!still.isValid() || now != last) {
            last = now;
            still.start();
            return false;
        }
        return still.elapsed() >= 300;
    }, 10000);
    if (!shown)
        return false;
    const QRectF seen = seenRect(item);
    const QPoint at = seen.center().toPoint();
    if (!pixelIn(seen, at) || !pixelIn(QRectF(QPointF(0, 0), h.window()->size()), at))
        return false;
    QTest::mouseClick(h.window(), Qt::LeftButton, {}, at);
    return true;
}
} // namespace

// Every place a player taps a link: when no browser can be started the tap
// is answered in the red bar, in the player's language; when one starts,
// no bar.
class LinkFailureTest : public QObject {
    Q_OBJECT

private slots:
    void deadLinkSaysSoWherever_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<QString>("address"); // what the opener is handed
        QTest::addColumn<QString>("bar");     // the red bar's text, "" for none
        const QString share = QStringLiteral("https://site.example/build.html?id=42");
        QTest::newRow("share dialog, no browser, en")
            << "share" << "en" << false << share << "This link could not be opened in a browser";
        QTest::newRow("share dialog, browser") << "share" << "en" << true << share << "";
        QTest::newRow("fan-site page, no browser, zh")
            << "site" << "zh_CN" << false << appConfig().wishUrl << "无法在浏览器中打开此链接";
        QTest::newRow("fan-site page, browser") << "site" << "zh_CN" << true << appConfig().wishUrl << "";
        QTest::newRow("video page, no browser, ja")
            << "video" << "ja" << false << "https://site.example/build.html?id=9" << "このリンクをブラウザで開けませんでした";
        QTest::newRow("cookie help, no browser, en")
            << "cookie" << "en" << false << "https://site.example/cookie.html" << "This link could not be opened in a browser";
        QTest::newRow("drawer's website, no browser, ja")
            << "website" << "ja" << false << appConfig().websiteUrl << "このリンクをブラウザで開けませんでした";
    }
    void deadLinkSaysSoWherever()
    {
        QFETCH(QString, place);
        QFETCH(QString, locale);
        QFETCH(bool, browser);
        QFETCH(QString, address);
        QFETCH(QString, bar);
        HttpFixture server;
        server.setResponder(serverReply);
        QVERIFY(server.start());
        QNetworkAccessManager network;
        // The cookie help's page is offered on iOS; the rest as on a desktop.
        QmlHarness h(place == QLatin1String("cookie") ? Platform::IOS : Platform::Linux);
        const QString url = server.baseUrl().toString(QUrl::StripTrailingSlash);
        h.network = &network;
        h.versionCheck = {url, QStringLiteral("2.1")};
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, 915));
        h.shell->setLocale(locale);
        h.page->setRestConfig({url, QStringLiteral("https://site.example"), {}});
        h.urls.browser = browser;

        QString link; // the item the player taps
        if (place == QLatin1String("share")) {
            emit h.page->shareDialogRequested(QStringLiteral("42"), address);
            link = QStringLiteral("shareOpenLink");
        } else if (place == QLatin1String("site")) {
            QVERIFY(openPage(h, QStringLiteral("WebsitePage")));
            NEED_AS(QObject, websiteTabs, h, QStringLiteral("websiteTabs"));
            QMetaObject::invokeMethod(websiteTabs, "setCurrentIndex", Q_ARG(int, 1));
            link = QStringLiteral("websiteOpen1");
        } else if (place == QLatin1String("video")) {
            QVERIFY(openPage(h, QStringLiteral("VideoPage")));
            link = QStringLiteral("openBuild");
        } else if (place == QLatin1String("cookie")) {
            QVERIFY(openPage(h, QStringLiteral("AppWidgetPage")));
            link = QStringLiteral("helpButton");
        } else {
            NEED_AS(QObject, drawer, h, QStringLiteral("drawer"));
            QMetaObject::invokeMethod(drawer, "open");
            NEED_AS(QObject, drawer2, h, QStringLiteral("drawer"));
            QTRY_VERIFY(drawer2->property("opened").toBool());
            link = QStringLiteral("drawer:website");
        }
        QVERIFY2(tapWhenShown(h, link), qPrintable(link + QStringLiteral(" not shown whole and still")));
        QTRY_COMPARE(h.urls.opened, QList<QUrl>{QUrl(address)});

        // What the player reads at the bottom of the window.
        NEED(text, h, QStringLiteral("snackText"));
        NEED(ground, h, QStringLiteral("snackBar"));
        if (bar.isEmpty()) {
            QVERIFY(settle());
            QVERIFY2(!text->isVisible(), qPrintable(text->property("text").toString()));
        } else {
            QTRY_VERIFY(text->isVisible());
            QCOMPARE(text->property("text").toString(), bar);
            QCOMPARE(ground->property("color").value<QColor>().name(QColor::HexRgb).toUpper(),
                     swatchColor(Swatch::Red, 700));
            QVERIFY(shownRect(h.window()->contentItem()).contains(shownRect(text)));
            // Tapped again: the bar is said once more, not stacked, so one
            // "×" leaves nothing to close.
            QVERIFY2(tapWhenShown(h, link), qPrintable(link + QStringLiteral(" not shown whole and still")));
            QTRY_COMPARE(h.urls.opened.size(), 2);
            QTRY_VERIFY(text->isVisible());
            NEED(snackClose, h, QStringLiteral("snackClose"));
            clickCentre(h, snackClose);
            QTRY_VERIFY(!h.page->snackVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!text->isVisible(), LUMIVANE_TRY_MS); // the bar slid away
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // Only an http or https address with a host leaves the app; any other
    // never reaches the opener and is answered like a link without a browser.
    void onlyWebAddressesWithAHostAreOpened_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https, no host") << "https://" << false;
        QTest::newRow("http, empty host and a path") << "http:///x" << false;
        QTest::newRow("https, no slashes") << "https:site.example/a" << false;
        QTest::newRow("https, only a user") << "https://someone@/" << false;
        QTest::newRow("script") << "javascript:alert(document.cookie)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("file, with a host") << "file://server.example/share/a.json" << false;
        QTest::newRow("ftp, with a host") << "ftp://site.example/a" << false;
        QTest::newRow("mail") << "mailto:someone@site.example" << false;
        QTest::newRow("blank") << "" << false;
        QTest::newRow("spaces") << "   " << false;
        QTest::newRow("no scheme") << "site.example/build.html?id=3" << false;
        QTest::newRow("https") << "https://site.example/build.html?id=3" << true;
        QTest::newRow("http, loopback port") << "http://127.0.0.1:1337/cookie.html" << true;
        QTest::newRow("https, capitals") << "HTTPS://Video.Example/Watch?v=Ab" << true;
    }
    void onlyWebAddressesWithAHostAreOpened()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QmlHarness h;
        h.page->openLink(QUrl(address));
        QCOMPARE(h.urls.opened, opened ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
        QCOMPARE(h.page->snackVisible(), !opened);
        if (!opened) {
            QCOMPARE(h.page->snackKind(), QStringLiteral("error"));
            QCOMPARE(h.page->snackText(), QStringLiteral("This link could not be opened in a browser"));
        }
    }

    // A video record from the server whose links lack a host: each tap is
    // answered in the red bar on the page, and the browser is never started.
    void aServerLinkWithoutAHostIsRefused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("video") << "openVideo";
        QTest::newRow("build") << "openBuild";
    }
    void aServerLinkWithoutAHostIsRefused()
    {
        QFETCH(QString, button);
        HttpFixture server;
        server.setResponder([](const HttpFixture::Request &req) -> HttpFixture::Reply {
            if (req.url.path() == QLatin1String("/api/version"))
                return {200, "{\"data\":{\"attributes\":{\"version\":\"2.1\"}}}"};
            return {200, "{\"data\":[{\"id\":5,\"attributes\":{\"title\":\"Ayaka\",\"user\":\"someone\","
                         "\"videolink\":\"https://\",\"dbuildlink\":\"http:///build.html?id=9\"}}],"
                         "\"meta\":{\"pagination\":{\"pageCount\":1}}}"};
        });
        QVERIFY(server.start());
        QNetworkAccessManager network;
        QmlHarness h;
        const QString url = server.baseUrl().toString(QUrl::StripTrailingSlash);
        h.network = &network;
        h.versionCheck = {url, QStringLiteral("2.1")};
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, 915));
        h.page->setRestConfig({url, QStringLiteral("https://site.example"), {}});
        QVERIFY(openPage(h, QStringLiteral("VideoPage")));
        QVERIFY2(tapWhenShown(h, button), qPrintable(button + QStringLiteral(" not shown whole and still")));
        NEED(text, h, QStringLiteral("snackText"));
        QTRY_VERIFY(text->isVisible());
        QCOMPARE(text->property("text").toString(), QStringLiteral("This link could not be opened in a browser"));
        QCOMPARE(h.urls.opened, QList<QUrl>{});
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(LinkFailureTest)
#include "linkfailure_test.moc"
