#include "httpfixture.h"
#include "online/rest/restclient.h"
#include "testregistry.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QtTest>
#include <optional>

namespace {
// A network manager that keeps every request it is handed, as handed.
class RecordingNetwork : public QNetworkAccessManager {
public:
    QList<QNetworkRequest> requests;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        requests.append(request);
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};
} // namespace

class RestClientTest : public QObject {
    Q_OBJECT

private slots:
    // A reply within the stall bound is the answer; a server that takes the
    // request and says nothing, or hangs up, ends as no reply (status 0) with
    // the reason, rather than leaving the caller waiting.
    void getEndsWhateverTheServerDoes_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("answers in time") << 0 << false << 503 << QByteArray("{\"e\":1}");
        QTest::newRow("stalls past the bound") << 5000 << false << 0 << QByteArray();
        QTest::newRow("hangs up") << 0 << true << 0 << QByteArray();
    }
    void getEndsWhateverTheServerDoes()
    {
        QFETCH(int, delayMs);
        QFETCH(bool, drop);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // A reply cut off at the bound has no body to read, and Qt says so.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
        HttpFixture server;
        QVERIFY(server.start());
        server.setResponder([&](const HttpFixture::Request &) {
            HttpFixture::Reply reply;
            reply.status = 503;
            reply.body = "{\"e\":1}";
            reply.delayMs = delayMs;
            reply.drop = drop;
            return reply;
        });
        QNetworkAccessManager network;
        QObject context;
        std::optional<HttpResult> result;
        httpGet(network, server.baseUrl().resolved(QUrl(QStringLiteral("/api/dbuilds"))), &context,
                [&](const HttpResult &r) { result = r; }, 1000);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
        QCOMPARE(result->status, status);
        QCOMPARE(result->body, body);
        QCOMPARE(result->transportError.isEmpty(), status != 0);
    }

    // A server that answers at once and then sends its body a few bytes at a
    // time, never pausing long enough to stall: the exchange still ends at
    // its whole bound, as no answer, for a list (GET) and an upload (POST).
    void tricklingServerEndsAtTheWholeBound_data()
    {
        QTest::addColumn<bool>("post");
        QTest::newRow("GET") << false;
        QTest::newRow("POST") << true;
    }
    void tricklingServerEndsAtTheWholeBound()
    {
        QFETCH(bool, post);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("device not open")));
        HttpFixture server;
        QVERIFY(server.start());
        server.setResponder([](const HttpFixture::Request &) {
            HttpFixture::Reply reply{200, "{\"data\":"};
            reply.announced = qint64(1) << 30; // a body that never comes whole
            return reply;
        });
        QNetworkAccessManager network;
        QObject context;
        std::optional<HttpResult> result;
        const QUrl url = server.baseUrl().resolved(QUrl(QStringLiteral("/api/dbuilds/")));
        const auto done = [&](const HttpResult &r) { result = r; };
        // Pauses of 100 ms against a stall bound of 60 s: only the whole
        // bound can end it.
        const int stallMs = 60000;
        const int wholeMs = 800;
        if (post)
            httpPost(network, url, {{"Content-Type", "application/json"}}, "{}", &context, done, stallMs, wholeMs);
        else
            httpGet(network, url, &context, done, stallMs, wholeMs);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
        QCOMPARE(result->status, 0); // the status its headers gave is no answer
        QCOMPARE(result->body, QByteArray());
        QCOMPARE(noReplyText(result->noReply), QStringLiteral("The server did not answer"));
        QCOMPARE(server.requests().size(), 1);
    }

    // A list request, unless told otherwise, waits 30 s of silence before it
    // gives up: long enough for a slow phone network, short enough that a
    // page never waits for ever. Read off the request the manager is handed.
    void getGivesUpAfterThirtySilentSeconds()
    {
        HttpFixture server;
        QVERIFY(server.start());
        server.setResponder([](const HttpFixture::Request &) { return HttpFixture::Reply{200, "{}"}; });
        RecordingNetwork network;
        QObject context;
        bool done = false;
        httpGet(network, server.baseUrl().resolved(QUrl(QStringLiteral("/api/dvideos"))), &context,
                [&](const HttpResult &) { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(network.requests.size(), 1);
        QCOMPARE(network.requests.first().transferTimeout(), 30000);
    }
};

LUMIVANE_TEST(RestClientTest)
#include "restclient_test.moc"
