#include "closedport.h"
#include "httpfixture.h"
#include "testregistry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// The network tests show that a request was NOT sent by the fixture's marker:
// a marker that comes back before what was sent ahead of it has arrived lets
// such a check pass over a request that went out.
class HttpFixtureTest : public QObject {
    Q_OBJECT
private slots:
    void aRequestSentBeforeTheMarkerHasArrived()
    {
        HttpFixture server;
        QVERIFY(server.start());
        QNetworkAccessManager network;
        QUrl url = server.baseUrl();
        url.setPath(QStringLiteral("/sent-first"));
        QNetworkReply *reply = network.get(QNetworkRequest(url));
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);

        QVERIFY(server.waitForMarker(network));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().url.path(), QStringLiteral("/sent-first"));
    }

    // A closed port stays the test's: refused while held, no other listen
    // takes it, and the fixture that comes up late answers on it.
    void aClosedPortIsRefusedUntilTheFixtureListensOnIt()
    {
        ClosedPort closed;
        QVERIFY(closed.isValid());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, closed.port());
        QVERIFY(!socket.waitForConnected(10000));
        QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
        QTcpServer other;
        QVERIFY(!other.listen(QHostAddress::LocalHost, closed.port()));

        HttpFixture server;
        QVERIFY(server.start(closed));
        QCOMPARE(server.port(), closed.port());
        QNetworkAccessManager network;
        QVERIFY(server.waitForMarker(network));
    }

    // Gone with its object: another listen takes the port then.
    void aClosedPortIsLetGoWithItsObject()
    {
        quint16 port = 0;
        {
            ClosedPort closed;
            QVERIFY(closed.isValid());
            port = closed.port();
        }
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, port));
    }
};

LUMIVANE_TEST(HttpFixtureTest)
#include "httpfixture_test.moc"
