#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <utility>

class ClosedPort;
class QNetworkAccessManager;

// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port. Each request is
// recorded; the responder decides status, body, an optional delay, or a drop.
class HttpFixture : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QUrl url; // path and query; query keys read with QUrl::FullyDecoded
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> headers{}; // more, e.g. Location
        int delayMs = 0;
        bool drop = false; // close the connection without answering
        bool hold = false; // kept until the test releases it (release)
        // When set: the length the headers announce, past the body sent; the
        // body is sent again every 100 ms, the whole never coming (a large
        // body on its way).
        qint64 announced = -1;
    };
    using Responder = std::function<Reply(const Request &)>;

    explicit HttpFixture(QObject *parent = nullptr);
    // On an ephemeral port, or on a port held closed until now (a test's
    // server that comes up late).
    bool start();
    bool start(ClosedPort &port);
    quint16 port() const { return m_server.serverPort(); }
    QUrl baseUrl() const;
    void setResponder(Responder r) { m_responder = std::move(r); }
    const QList<Request> &requests() const { return m_requests; }
    // Waits until `count` requests in all have arrived (a loaded machine may
    // take seconds to send one).
    [[nodiscard]] bool waitForRequests(int count, int timeoutMs = 30000);
    // Sends a request of the test's own through `network` and waits until it
    // has arrived: a request the code under test sent through the same
    // network before it is in requests() by then (the network dispatches in
    // order), so a test can show that one was NOT sent. The test's request
    // is not listed in requests().
    [[nodiscard]] bool waitForMarker(QNetworkAccessManager &network, int timeoutMs = 30000);
    // Replies held so far, in the order their requests came; release(i) sends
    // the i-th now (to a client that has hung up, nothing).
    int held() const { return int(m_held.size()); }
    void release(int index);

signals:
    // A request has arrived in full and is listed in requests().
    void requestArrived();

private:
    void onConnection();
    QTcpServer m_server;
    Responder m_responder;
    QList<Request> m_requests;
    QList<std::function<void()>> m_held;
    int m_markers = 0;
};
