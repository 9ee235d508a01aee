#include "closedport.h"
#include "core/state/state.h"
#include "eventwaits.h"
#include "httpfixture.h"
#include "main_screen/lifecycle/versioncheck.h"
#include "testregistry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <optional>

namespace {
QByteArray versionBody(const char *version)
{
    return QByteArray(R"({"data":{"id":1,"attributes":{"version":)") + version + "}}}";
}

// A network manager that hands Qt each request with its transfer timeout,
// when it has one, cut to a second, so a test sees a silent server's check
// end without waiting the real bound; a request without one still waits for
// ever. The timeout each request asked for is kept.
class ShortTimeoutNetwork : public QNetworkAccessManager {
public:
    QList<int> asked;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        asked.append(request.transferTimeout());
        QNetworkRequest shorter(request);
        if (request.transferTimeout() > 0)
            shorter.setTransferTimeout(1000);
        return QNetworkAccessManager::createRequest(op, shorter, data);
    }
};

} // namespace

class VersionCheckTest : public QObject {
    Q_OBJECT
private slots:
    void replies_data()
    {
        QTest::addColumn<QString>("appVersion");
        QTest::addColumn<int>("status");          // 0: no server at all
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("updateBefore");
        QTest::addColumn<QString>("serverversion"); // expected afterwards
        QTest::addColumn<bool>("updateAfter");
        QTest::addColumn<bool>("rebuild");

        const QString kept = MyHomePageState().serverversion;
        QTest::newRow("2.1 vs 2.1: no notice") << "2.1" << 200 << versionBody(R"("2.1")") << false << "2.1" << false << true;
        QTest::newRow("2.1 vs 2.2: notice") << "2.1" << 200 << versionBody(R"("2.2")") << false << "2.2" << true << true;
        QTest::newRow("2.10 is lower than 2.9") << "2.10" << 200 << versionBody(R"("2.9")") << false << "2.9" << true << true;
        QTest::newRow("2.1 equals 2.10") << "2.1" << 200 << versionBody(R"("2.10")") << false << "2.10" << false << true;
        QTest::newRow("10.0 is higher than 9.0") << "10.0" << 200 << versionBody(R"("9.0")") << false << "9.0" << false << true;
        QTest::newRow("own version higher clears") << "2.3" << 200 << versionBody(R"("2.2")") << true << "2.2" << false << true;
        QTest::newRow("equal clears") << "2.2" << 200 << versionBody(R"("2.2")") << true << "2.2" << false << true;
        // Stored, but the notice keeps its value and nothing is rebuilt.
        QTest::newRow("server version not a number") << "2.1" << 200 << versionBody(R"("beta")") << true << "beta" << true << false;
        QTest::newRow("server version NaN") << "2.1" << 200 << versionBody(R"("NaN")") << false << "NaN" << false << false;
        QTest::newRow("own version not a number") << "dev" << 200 << versionBody(R"("2.2")") << false << "2.2" << false << false;
        QTest::newRow("version absent") << "2.1" << 200 << QByteArray(R"({"data":{"attributes":{}}})") << true << QString() << true << false;
        QTest::newRow("version null") << "2.1" << 200 << versionBody("null") << false << QString() << false << false;
        // Failures store nothing.
        QTest::newRow("version is a number") << "2.1" << 200 << versionBody("9.9") << true << kept << true << false;
        QTest::newRow("missing attributes") << "2.1" << 200 << QByteArray(R"({"data":{"id":1}})") << false << kept << false << false;
        QTest::newRow("data null") << "2.1" << 200 << QByteArray(R"({"data":null})") << false << kept << false << false;
        QTest::newRow("top level array") << "2.1" << 200 << QByteArray("[1]") << false << kept << false << false;
        QTest::newRow("status 500") << "2.1" << 500 << versionBody(R"("9.9")") << false << kept << false << false;
        QTest::newRow("status 404, not JSON") << "2.1" << 404 << QByteArray("<html>") << false << kept << false << false;
        QTest::newRow("200, not JSON") << "2.1" << 200 << QByteArray("9.9 is out") << true << kept << true << false;
        QTest::newRow("no server") << "2.1" << 0 << QByteArray() << false << kept << false << false;
    }

    void replies()
    {
        QFETCH(QString, appVersion);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, updateBefore);
        QFETCH(QString, serverversion);
        QFETCH(bool, updateAfter);
        QFETCH(bool, rebuild);

        HttpFixture server;
        QVERIFY(server.start());
        server.setResponder([&](const HttpFixture::Request &) { return HttpFixture::Reply{status, body}; });
        ClosedPort closed;
        QVERIFY(closed.isValid());
        const QString base = status == 0 ? closed.url() : server.baseUrl().toString();

        QNetworkAccessManager network;
        QObject context;
        std::optional<VersionReply> got;
        fetchserverversion(network, {base, appVersion}, &context, [&](const VersionReply &r) { got = r; });
        QTRY_VERIFY(got.has_value());

        if (status != 0) {
            QCOMPARE(server.requests().size(), 1);
            QCOMPARE(server.requests().first().method, QByteArray("GET"));
            QCOMPARE(server.requests().first().url.path(), QStringLiteral("/api/version"));
        }
        MyHomePageState state;
        state.updateavailable = updateBefore;
        QCOMPARE(applyVersionReply(state, *got), rebuild);
        QCOMPARE(state.serverversion, serverversion);
        QCOMPARE(state.serverversion.isNull(), serverversion.isNull());
        QCOMPARE(state.updateavailable, updateAfter);
    }

    // A check cut off before the answer, as its timeout cuts it off, ends as
    // no answer and reads nothing from the closed reply.
    void cutOffCheckEndsAsNoAnswer()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
        HttpFixture server;
        QVERIFY(server.start());
        server.setResponder([](const HttpFixture::Request &) {
            HttpFixture::Reply r{200, versionBody(R"("2.2")")};
            r.hold = true;
            return r;
        });
        QNetworkAccessManager network;
        QObject context;
        std::optional<VersionReply> got;
        fetchserverversion(network, {server.baseUrl().toString(), QStringLiteral("2.1")}, &context,
                           [&](const VersionReply &r) { got = r; });
        QVERIFY(server.waitForRequests(1));
        const auto replies = network.findChildren<QNetworkReply *>();
        QCOMPARE(replies.size(), 1);
        replies.first()->abort();
        QVERIFY(QTest::qWaitFor([&] { return got.has_value(); }, 30000));
        QVERIFY(!got->stored);
    }

    // A server that takes the request and never answers: the check ends as
    // no answer once its transfer timeout (at most 30 s) has passed.
    void silentServerEndsTheCheck()
    {
        HttpFixture server;
        QVERIFY(server.start());
        server.setResponder([](const HttpFixture::Request &) {
            HttpFixture::Reply r{200, versionBody(R"("2.2")")};
            r.hold = true;
            return r;
        });
        ShortTimeoutNetwork network;
        QObject context;
        std::optional<VersionReply> got;
        fetchserverversion(network, {server.baseUrl().toString(), QStringLiteral("2.1")}, &context,
                           [&](const VersionReply &r) { got = r; });
        QVERIFY(server.waitForRequests(1));
        QVERIFY(QTest::qWaitFor([&] { return got.has_value(); }, 30000));
        QVERIFY(!got->stored);
        QCOMPARE(server.held(), 1);
        QCOMPARE(network.asked.size(), 1);
        QVERIFY2(network.asked.first() > 0 && network.asked.first() <= 30000,
                 qPrintable(QString::number(network.asked.first())));
    }

    // A reply that comes after its page is gone touches nothing.
    void replyAfterContextGone()
    {
        HttpFixture server;
        QVERIFY(server.start());
        server.setResponder([](const HttpFixture::Request &) { return HttpFixture::Reply{200, versionBody(R"("2.2")")}; });
        QNetworkAccessManager network;
        auto context = std::make_unique<QObject>();
        bool called = false;
        fetchserverversion(network, {server.baseUrl().toString(), QStringLiteral("2.1")}, context.get(),
                           [&](const VersionReply &) { called = true; });
        // The reply comes back (or the request ends) after the context is gone.
        int ended = 0;
        QObject::connect(&network, &QNetworkAccessManager::finished, &network, [&] { ++ended; });
        context.reset();
        QTRY_COMPARE(server.requests().size(), 1);
        QVERIFY(QTest::qWaitFor([&] { return ended == 1; }, 30000));
        QVERIFY(settle());
        QVERIFY(!called);
    }
};

LUMIVANE_TEST(VersionCheckTest)
#include "versioncheck_test.moc"
