#include "httpfixture.h"
#include "online/rest/restclient.h"
#include "testregistry.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QtTest>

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
