#include "buildactions.h"
#include "closedport.h"
#include "eventwaits.h"
#include "httpfixture.h"
#include "online/buildrecord/buildrecord.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "shorttimeoutnetwork.h"
#include "testregistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <nlohmann/json.hpp>

namespace {
const QString kToken = QString(256, u'c');

QStringList g_console;
QtMessageHandler g_chained = nullptr;
void keepConsole(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    g_console.append(msg);
    if (g_chained)
        g_chained(type, ctx, msg);
}

// Takes a connection, and once the client has said something answers with
// `said` and hangs up: what no HTTP server (or no TLS one) would send.
class RawReplyServer : public QTcpServer {
public:
    explicit RawReplyServer(QByteArray said) : m_said(std::move(said))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [socket, said = m_said] {
                    socket->readAll();
                    socket->write(said);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const char *scheme) const { return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(serverPort()); }

private:
    QByteArray m_said;
};

// The bar as drawn: its text (empty when none shows) and its colour.
struct ShownBar {
    QString text;
    QColor colour;
};
ShownBar shownBar(QmlHarness &h)
{
    auto *text = need<QQuickItem>(h, QStringLiteral("snackText"));
    auto *bar = need<QQuickItem>(h, QStringLiteral("snackBar"));
    if (!text || !bar || !text->isVisible() || seenRect(bar).isEmpty())
        return {};
    return {text->property("text").toString(), bar->property("color").value<QColor>()};
}
const QColor kRed(QStringLiteral("#D32F2F"));

// The page against the fixture, with the share's settings pointed at it. The
// network cuts no bound until a test says so.
struct ShareSetup {
    HttpFixture server;
    ShortTimeoutNetwork network{kGetStallMs};
    QmlHarness h;
    BuildActions *actions = nullptr;

    bool start(const QString &serverUrl = QString())
    {
        if (!server.start())
            return false;
        h.network = &network;
        if (!h.load())
            return false;
        h.page->setRestConfig({serverUrl.isEmpty() ? server.baseUrl().toString() : serverUrl,
                               QStringLiteral("https://site.example"), kToken});
        actions = qobject_cast<BuildActions *>(h.page->panel(QStringLiteral("actions")));
        return actions != nullptr;
    }
};
} // namespace

class ShareBuildTest : public QObject {
    Q_OBJECT

private slots:
    void acceptedUploadOpensTheShareDialog()
    {
        ShareSetup s;
        QVERIFY(s.start());
        s.server.setResponder([](const HttpFixture::Request &) { return HttpFixture::Reply{200, R"({"data":{"id":57},"meta":{}})"}; });
        s.h.page->setState([](MyHomePageState &st) { st.currentcharacter = QStringLiteral("hutao"); });
        const QString record = *exportdata(s.h.page->state()).text;
        QSignalSpy dialogs(s.h.page.get(), &PageController::shareDialogRequested);

        s.actions->shareBuild();
        QCOMPARE(s.h.page->snackKind(), QStringLiteral("info"));
        QCOMPARE(s.h.page->snackText(), QStringLiteral("Loading....."));
        QTRY_COMPARE(dialogs.count(), 1);
        QVERIFY(!s.h.page->snackVisible()); // the busy bar made way
        QCOMPARE(dialogs[0][0].toString(), QStringLiteral("57"));
        QCOMPARE(dialogs[0][1].toString(), QStringLiteral("https://site.example/build.html?id=57"));

        const HttpFixture::Request &req = s.server.requests().first();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.url.path(), QStringLiteral("/api/dbuilds/"));
        QCOMPARE(req.headers.value("content-type"), QByteArray("application/json; charset=UTF-8"));
        QCOMPARE(req.headers.value("authorization"), "Bearer " + kToken.toLatin1());
        const auto body = nlohmann::ordered_json::parse(req.body.toStdString());
        QCOMPARE(body.size(), 1u);
        QCOMPARE(body["data"]["character"].get<std::string>(), std::string("hutao"));
        QCOMPARE(QString::fromStdString(body["data"]["buildinfo"].get<std::string>()), record);

        // The dialog: the link, and buttons that leave it open.
        NEED_AS(QObject, dialog, s.h, QStringLiteral("shareDialog"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        NEED_AS(QObject, shareLinkText, s.h, QStringLiteral("shareLinkText"));
        QCOMPARE(shareLinkText->property("text").toString(),
                 QStringLiteral("https://site.example/build.html?id=57"));
        NEED_AS(QObject, shareCopyLink, s.h, QStringLiteral("shareCopyLink"));
        QMetaObject::invokeMethod(shareCopyLink, "clicked");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://site.example/build.html?id=57"));
        QCOMPARE(s.h.page->snackText(), QStringLiteral("Copied to your clipboard !"));
        QCOMPARE(s.h.page->snackKind(), QStringLiteral("plain"));
        NEED_AS(QObject, shareOpenLink, s.h, QStringLiteral("shareOpenLink"));
        QMetaObject::invokeMethod(shareOpenLink, "clicked");
        QCOMPARE(s.h.urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://site.example/build.html?id=57"))});
        QVERIFY(dialog->property("opened").toBool());

        // Closing gives no result: the label keeps its value, no rebuild.
        const int rebuilds = s.h.page->rebuildCount();
        const QString label = s.h.page->state().dialoglabel;
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!s.h.find(QStringLiteral("shareDialog")));
        QVERIFY(settle()); // a rebuild the close had queued would have run
        QCOMPARE(s.h.page->rebuildCount(), rebuilds);
        QCOMPARE(s.h.page->state().dialoglabel, label);
        QVERIFY_NO_QML_WARNINGS(s.h);
    }

    // Shared while a failure's red bar is up: the answer takes away its own
    // busy bar, queued behind the red one, not the red one.
    void anAnswerClosesItsOwnBusyBar()
    {
        ShareSetup s;
        QVERIFY(s.start());
        s.server.setResponder([](const HttpFixture::Request &) { return HttpFixture::Reply{200, R"({"data":{"id":58}})"}; });
        QSignalSpy dialogs(s.h.page.get(), &PageController::shareDialogRequested);
        s.h.page->showSnack(QStringLiteral("Error: earlier"), QStringLiteral("error"));
        s.actions->shareBuild();
        QTRY_COMPARE(dialogs.count(), 1);
        QCOMPARE(s.h.page->snackText(), QStringLiteral("Error: earlier"));
        s.h.page->closeSnack();
        QVERIFY(!s.h.page->snackVisible());
    }

    // However an upload ends without a build to share, its busy bar goes
    // and a red bar says why, in words a player reads; only the busy bar of
    // that upload was behind it.
    void faults_data()
    {
        QTest::addColumn<QString>("where"); // the fixture, or another server in its place
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("snack");
        const QString notShared = QStringLiteral("The build was not shared. ");
        const QString unread = notShared + QStringLiteral("The server's reply could not be read");
        QTest::newRow("201 is a failure") << "fixture" << 201 << QByteArray(R"({"data":{"id":1}})") << false << false << "Failed to post 201";
        QTest::newRow("500") << "fixture" << 500 << QByteArray("{}") << false << false << "Failed to post 500";
        QTest::newRow("401") << "fixture" << 401 << QByteArray("{}") << false << false << "Failed to post 401";
        QTest::newRow("429: too many uploads") << "fixture" << 429 << QByteArray("{}") << false << false << "Failed to post 429";
        QTest::newRow("200 not JSON") << "fixture" << 200 << QByteArray("<html>") << false << false << unread;
        QTest::newRow("200 without an id") << "fixture" << 200 << QByteArray(R"({"data":{}})") << false << false << unread;
        QTest::newRow("hung up on") << "fixture" << 0 << QByteArray() << true << false
                                    << notShared + QStringLiteral("The server did not answer");
        QTest::newRow("never answers") << "fixture" << 0 << QByteArray() << false << true
                                       << notShared + QStringLiteral("The server did not answer");
        // Answered at once, then a few bytes at a time, never pausing long
        // enough to stall: ended at the whole exchange's bound.
        QTest::newRow("trickles past the bound") << "trickling" << 200 << QByteArray(R"({"data":)") << false << false
                                                 << notShared + QStringLiteral("The server did not answer");
        QTest::newRow("refused") << "closed" << 0 << QByteArray() << false << false
                                 << notShared + QStringLiteral("The server could not be reached");
        QTest::newRow("secure connection fails") << "plain text for TLS" << 0 << QByteArray() << false << false
                                                 << notShared + QStringLiteral("The secure connection to the server failed");
        QTest::newRow("200 broken part-way") << "broken" << 0 << QByteArray() << false << false << unread;
    }
    void faults()
    {
        QFETCH(QString, where);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(bool, silent);
        QFETCH(QString, snack);
        ClosedPort closed;
        QVERIFY(closed.isValid());
        RawReplyServer tls("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        RawReplyServer garbled("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n");
        QVERIFY(tls.listen(QHostAddress::LocalHost) && garbled.listen(QHostAddress::LocalHost));
        const QString url = where == u"closed" ? closed.url()
            : where == u"plain text for TLS"   ? tls.url("https")
            : where == u"broken"               ? garbled.url("http")
                                               : QString();
        ShareSetup s;
        QVERIFY(s.start(url));
        if (silent)
            s.network.shortMs = 500; // the app's 30 s, cut for the test
        const bool trickling = where == u"trickling";
        if (trickling) {
            RestConfig config = s.h.page->restConfig();
            config.exchangeMs = 800; // the app's 30 s, cut for the test
            s.h.page->setRestConfig(config);
        }
        s.server.setResponder([&](const HttpFixture::Request &) {
            HttpFixture::Reply r{status, body};
            r.drop = drop;
            r.hold = silent;
            if (trickling)
                r.announced = qint64(1) << 30;
            return r;
        });
        QSignalSpy dialogs(s.h.page.get(), &PageController::shareDialogRequested);
        QSignalSpy replies(&s.network, &QNetworkAccessManager::finished);
        s.actions->shareBuild();
        QCOMPARE(shownBar(s.h).text, QStringLiteral("Loading....."));
        // The reply handled, a dropped one too (Qt's network stack sends once
        // more when a connection drops unanswered, then gives up).
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, LUMIVANE_TRY_MS);
        QCOMPARE(s.network.asked.last(), 30000); // the upload's bound, as the app has it
        QTRY_COMPARE(shownBar(s.h).text, snack);
        QCOMPARE(shownBar(s.h).colour, kRed);
        QCOMPARE(s.h.page->snackKind(), QStringLiteral("error"));
        QCOMPARE(dialogs.count(), 0);
        // Its "×" leaves nothing behind: the busy bar went with the answer.
        NEED(snackClose, s.h, QStringLiteral("snackClose"));
        clickCentre(s.h, snackClose);
        QTRY_VERIFY(!s.h.page->snackVisible());
        QVERIFY(settle());
        QCOMPARE(shownBar(s.h).text, QString());
        QVERIFY_NO_QML_WARNINGS(s.h);
    }

    // Two presses are two uploads: each answer takes away its own busy bar
    // and no other, so the one still waiting keeps "Loading....." on show.
    void eachAnswerClosesItsOwnBusyBar()
    {
        ShareSetup s;
        QVERIFY(s.start());
        s.server.setResponder([](const HttpFixture::Request &) {
            HttpFixture::Reply r{500, "{}"};
            r.hold = true;
            return r;
        });
        QSignalSpy replies(&s.network, &QNetworkAccessManager::finished);
        s.actions->shareBuild(); // answered when the test says
        s.network.shortMs = 500;
        s.actions->shareBuild(); // never answered: ends at its bound
        QVERIFY(s.server.waitForRequests(2));
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, LUMIVANE_TRY_MS);
        // The second's failure waits behind the first's busy bar, which stays.
        QVERIFY(settle());
        QCOMPARE(shownBar(s.h).text, QStringLiteral("Loading....."));
        QCOMPARE(s.h.page->snackKind(), QStringLiteral("info"));
        s.server.release(0);
        QTRY_COMPARE(replies.count(), 2);
        // The first's answer took its own busy bar: the two failures follow.
        QTRY_COMPARE(shownBar(s.h).text, QStringLiteral("The build was not shared. The server did not answer"));
        NEED(snackClose, s.h, QStringLiteral("snackClose"));
        clickCentre(s.h, snackClose);
        QTRY_COMPARE(shownBar(s.h).text, QStringLiteral("Failed to post 500"));
        clickCentre(s.h, snackClose);
        QTRY_VERIFY(!s.h.page->snackVisible());
        QVERIFY_NO_QML_WARNINGS(s.h);
    }

    // A server (or anything in its place) that points the upload elsewhere:
    // the app does not follow, so the token never reaches the other port.
    void redirectIsAFailureAndTheTokenStays_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
        QTest::newRow("301") << 301;
        QTest::newRow("302") << 302;
        QTest::newRow("303") << 303;
    }
    void redirectIsAFailureAndTheTokenStays()
    {
        QFETCH(int, status);
        ShareSetup s;
        QVERIFY(s.start());
        HttpFixture elsewhere;
        QVERIFY(elsewhere.start());
        elsewhere.setResponder([](const HttpFixture::Request &) { return HttpFixture::Reply{200, R"({"data":{"id":666}})"}; });
        const QByteArray location = elsewhere.baseUrl().toEncoded() + "/api/dbuilds/";
        s.server.setResponder([&](const HttpFixture::Request &) {
            HttpFixture::Reply r{status, "{}"};
            r.headers.append({"Location", location});
            return r;
        });
        QSignalSpy dialogs(s.h.page.get(), &PageController::shareDialogRequested);
        s.actions->shareBuild();
        QTRY_COMPARE(s.h.page->snackText(), QStringLiteral("Failed to post %1").arg(status));
        QCOMPARE(s.h.page->snackKind(), QStringLiteral("error"));
        QCOMPARE(s.server.requests().size(), 1);
        QCOMPARE(s.server.requests().first().headers.value("authorization"), "Bearer " + kToken.toLatin1());
        // A request of the test's own through the same network has reached
        // the other port: one the app sent there before it would have too.
        QVERIFY(elsewhere.waitForMarker(s.network));
        QCOMPARE(elsewhere.requests().size(), 0);
        QCOMPARE(dialogs.count(), 0);
    }

    // Two quick presses: each reply closes the bar on show when it comes.
    void slowAndFastUploadsEachOpenADialog()
    {
        ShareSetup s;
        QVERIFY(s.start());
        int n = 0;
        s.server.setResponder([&](const HttpFixture::Request &) {
            ++n;
            HttpFixture::Reply r{200, "{\"data\":{\"id\":" + QByteArray::number(n) + "}}"};
            r.delayMs = n == 1 ? 300 : 0;
            return r;
        });
        QSignalSpy dialogs(s.h.page.get(), &PageController::shareDialogRequested);
        s.actions->shareBuild();
        s.actions->shareBuild();
        QTRY_COMPARE(dialogs.count(), 2);
        QCOMPARE(dialogs[0][0].toString(), QStringLiteral("2"));
        QCOMPARE(dialogs[1][0].toString(), QStringLiteral("1"));
        QVERIFY(!s.h.page->snackVisible());
    }

    // On a phone the dialog's frame stands on whole pixels (its shadow layer,
    // placed between pixels, would leave specks off its corners), inside the
    // window, in every language.
    void frameOnWholePixelsOnAPhone_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("height");
        QTest::newRow("en 915") << "en" << 915;
        QTest::newRow("zh 915") << "zh_CN" << 915;
        QTest::newRow("ja 640") << "ja" << 640;
    }
    void frameOnWholePixelsOnAPhone()
    {
        QFETCH(QString, locale);
        QFETCH(int, height);
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, height));
        h.page->drawerTap(QStringLiteral("lang:") + locale);
        emit h.page->shareDialogRequested(QStringLiteral("42"), QStringLiteral("https://site.example/build.html?id=42"));
        NEED_AS(QObject, dialog, h, QStringLiteral("shareDialog"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *frame = dialog->property("background").value<QQuickItem *>();
        QVERIFY(frame);
        QTRY_COMPARE(frame->scale(), 1.0);
        const QRectF shown = shownRect(frame);
        QVERIFY2(offWholePixels(shown).isEmpty(), qPrintable(offWholePixels(shown)));
        QVERIFY(QRectF(0, 0, 412, height).contains(shown));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void tokenNeverReachesTheConsole()
    {
        g_console.clear();
        g_chained = qInstallMessageHandler(keepConsole);
        {
            ShareSetup s;
            QVERIFY(s.start());
            int n = 0;
            s.server.setResponder([&](const HttpFixture::Request &) {
                return ++n == 1 ? HttpFixture::Reply{200, R"({"data":{"id":3}})"} : HttpFixture::Reply{401, "{}"};
            });
            s.actions->shareBuild();
            QTRY_COMPARE(s.server.requests().size(), 1);
            QTRY_VERIFY(!s.h.page->snackText().startsWith(QLatin1String("Loading")));
            s.actions->shareBuild();
            QTRY_COMPARE(s.h.page->snackText(), QStringLiteral("Failed to post 401"));
        }
        qInstallMessageHandler(g_chained);
        QVERIFY(!g_console.isEmpty());
        for (const QString &line : std::as_const(g_console))
            QVERIFY2(!line.contains(kToken.left(32)), qPrintable(line.left(200)));
    }
};

LUMIVANE_TEST(ShareBuildTest)
#include "sharebuild_test.moc"
