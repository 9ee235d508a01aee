/*
 * Checks the version lookup against a local HTTP server or a closed port. fetchserverversion()
 * sends one GET and later hands a VersionReply to its callback; applyVersionReply() then writes
 * the outcome to the page state. Where an answer is expected, the tests spin the event loop until
 * the callback has filled an optional, and judge the result after that. The later tests cover
 * checks that end without a usable answer, and a context object destroyed before the reply comes
 * back.
 */
#include "closedport.h"
#include "core/state/state.h"
#include "eventwaits.h"
#include "httpfixture.h"
#include "main_screen/lifecycle/versioncheck.h"
#include "shorttimeoutnetwork.h"
#include "testregistry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <optional>

namespace {
// The argument is pasted in as raw JSON, so the caller decides its type: R"("2.1")" gives a
// string, 9.9 a number and null a null. The closing braces end attributes, data and the whole
// object.
QByteArray versionBody(const char *version)
{
    return QByteArray(R"({"data":{"id":1,"attributes":{"version":)") + version + "}}}";
}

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
        QTest::addColumn<bool>("failed"); // the drawer says the check failed

        // The value a fresh state starts with; rows that expect it show that nothing was stored.
        const QString kept = MyHomePageState().serverversion;
        QTest::newRow("2.1 vs 2.1: no notice") << "2.1" << 200 << versionBody(R"("2.1")") << false << "2.1" << false << false;
        QTest::newRow("2.1 vs 2.2: notice") << "2.1" << 200 << versionBody(R"("2.2")") << false << "2.2" << true << false;
        // Versions are compared as numbers, not part by part: 2.10 is 2.1, which is below 2.9.
        QTest::newRow("2.10 is lower than 2.9") << "2.10" << 200 << versionBody(R"("2.9")") << false << "2.9" << true << false;
        QTest::newRow("2.1 equals 2.10") << "2.1" << 200 << versionBody(R"("2.10")") << false << "2.10" << false << false;
        // Compared as text, "10.0" would sort before "9.0" and raise a notice.
        QTest::newRow("10.0 is higher than 9.0") << "10.0" << 200 << versionBody(R"("9.0")") << false << "9.0" << false << false;
        QTest::newRow("own version higher clears") << "2.3" << 200 << versionBody(R"("2.2")") << true << "2.2" << false << false;
        QTest::newRow("equal clears") << "2.2" << 200 << versionBody(R"("2.2")") << true << "2.2" << false << false;
        // Stored, but the notice keeps its value: whether a newer version
        // exists is not known.
        QTest::newRow("server version not a number") << "2.1" << 200 << versionBody(R"("beta")") << true << "beta" << true << true;
        // An ordering comparison with NaN is false, so it would pass for "nothing newer" if it
        // were not treated as a failed check.
        QTest::newRow("server version NaN") << "2.1" << 200 << versionBody(R"("NaN")") << false << "NaN" << false << true;
        QTest::newRow("own version not a number") << "dev" << 200 << versionBody(R"("2.2")") << false << "2.2" << false << true;
        // An absent or null version still replaces the stored one, with a null string, whereas the
        // rows further down keep the old value.
        QTest::newRow("version absent") << "2.1" << 200 << QByteArray(R"({"data":{"attributes":{}}})") << true << QString() << true << true;
        QTest::newRow("version null") << "2.1" << 200 << versionBody("null") << false << QString() << false << true;
        // Failures store nothing.
        QTest::newRow("version is a number") << "2.1" << 200 << versionBody("9.9") << true << kept << true << true;
        QTest::newRow("missing attributes") << "2.1" << 200 << QByteArray(R"({"data":{"id":1}})") << false << kept << false << true;
        QTest::newRow("data null") << "2.1" << 200 << QByteArray(R"({"data":null})") << false << kept << false << true;
        QTest::newRow("top level array") << "2.1" << 200 << QByteArray("[1]") << false << kept << false << true;
        // The body is well formed and names a higher version, so the status alone has to rule it
        // out.
        QTest::newRow("status 500") << "2.1" << 500 << versionBody(R"("9.9")") << false << kept << false << true;
        QTest::newRow("status 404, not JSON") << "2.1" << 404 << QByteArray("<html>") << false << kept << false << true;
        QTest::newRow("200, not JSON") << "2.1" << 200 << QByteArray("9.9 is out") << true << kept << true << true;
        QTest::newRow("no server") << "2.1" << 0 << QByteArray() << false << kept << false << true;
    }

    void replies()
    {
        QFETCH(QString, appVersion);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, updateBefore);
        QFETCH(QString, serverversion);
        QFETCH(bool, updateAfter);
        QFETCH(bool, failed);

        HttpFixture server;
        QVERIFY(server.start());
        server.setResponder([&](const HttpFixture::Request &) { return HttpFixture::Reply{status, body}; });
        ClosedPort closed;
        QVERIFY(closed.isValid());
        // Status 0 sends the check to a port where nothing listens; the running server is then
        // left unused.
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
        // Starts as the opposite of the expected result, so the comparison passes only if
        // applyVersionReply() writes the flag.
        state.versioncheckfailed = !failed;
        applyVersionReply(state, *got);
        QCOMPARE(state.versioncheckfailed, failed);
        QCOMPARE(state.serverversion, serverversion);
        // A null and an empty QString compare equal, so the line above cannot tell them apart.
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
        // The request must have reached the server, so that abort() hits a check in progress.
        QVERIFY(server.waitForRequests(1));
        // Replies are children of their manager, so the running one can be found here without help
        // from fetchserverversion().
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
        // The server still holds its answer, so the end came from the client's side.
        QCOMPARE(server.held(), 1);
        QCOMPARE(network.asked.size(), 1);
        // A transfer timeout of 0 means none in Qt, so the asked value needs a lower bound as well
        // as the 30 s limit.
        QVERIFY2(network.asked.first() > 0 && network.asked.first() <= 30000,
                 qPrintable(QString::number(network.asked.first())));
    }

    // A server that answers at once, then sends its body a few bytes at a
    // time, never pausing long enough to stall: the check ends as no answer
    // at its whole bound.
    void tricklingServerEndsTheCheck()
    {
        HttpFixture server;
        QVERIFY(server.start());
        server.setResponder([](const HttpFixture::Request &) {
            HttpFixture::Reply r{200, R"({"data":)"};
            // 2^30 bytes are announced, far more than is sent in the time allowed, so the reply
            // cannot complete by itself. Since bytes keep coming, a timeout that restarts with
            // each arrival would not end it either.
            r.announced = qint64(1) << 30;
            return r;
        });
        QNetworkAccessManager network;
        QObject context;
        std::optional<VersionReply> got;
        // The third value, 800, bounds the whole check; the other tests leave it at its default.
        fetchserverversion(network, {server.baseUrl().toString(), QStringLiteral("2.2"), 800}, &context,
                           [&](const VersionReply &r) { got = r; });
        QVERIFY(QTest::qWaitFor([&] { return got.has_value(); }, 30000));
        QVERIFY(!got->stored);
        MyHomePageState state;
        // Set as during a running check, so that applyVersionReply() has something to clear.
        state.versionchecking = true;
        applyVersionReply(state, *got);
        QVERIFY(state.versioncheckfailed);
        QVERIFY(!state.versionchecking);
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
        // Tied to the network and not to context, so it still counts once context is gone. No
        // event loop has run since the request was made, so its end cannot have been missed.
        QObject::connect(&network, &QNetworkAccessManager::finished, &network, [&] { ++ended; });
        context.reset();
        QTRY_COMPARE(server.requests().size(), 1);
        QVERIFY(QTest::qWaitFor([&] { return ended == 1; }, 30000));
        // Gives a callback queued behind finished() its chance to run before called is read.
        QVERIFY(settle());
        QVERIFY(!called);
    }
};

LUMIVANE_TEST(VersionCheckTest)
#include "versioncheck_test.moc"
