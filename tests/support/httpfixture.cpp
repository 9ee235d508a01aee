/*
 * Answers HTTP requests on loopback from a test's responder. Bytes gather per connection until a
 * request is complete; it is then recorded and announced, the responder picks a reply, and that
 * reply goes out at once, after a delay or on release. Marker requests take the same path but are
 * only counted, which lets waitForMarker prove what arrived before them. Everything runs on the
 * event loop, so the waits must spin it.
 */
#include "httpfixture.h"

#include "closedport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTest>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

namespace {
const QLatin1String kMarkerPath("/.fixture-marker");
}

HttpFixture::HttpFixture(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpFixture::onConnection);
    m_responder = [](const Request &) { return Reply{404, "{}"}; };
}

bool HttpFixture::start()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

bool HttpFixture::start(ClosedPort &port)
{
    return port.listenOn(m_server);
}

QUrl HttpFixture::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void HttpFixture::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A request may come in several pieces, so each call appends to the connection's shared
        // buffer and starts parsing again from its beginning.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const int headerEnd = int(buffer->indexOf("\r\n\r\n"));
            if (headerEnd < 0)
                return;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            Request req;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            req.url = QUrl::fromEncoded(first.value(1));
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = int(lines[i].indexOf(':'));
                if (colon > 0)
                    req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const int length = req.headers.value("content-length", "0").toInt();
            // With headers ending at 33 and a content length of 5, parsing waits for 33 + 4 + 5 =
            // 42 bytes.
            if (buffer->size() < headerEnd + 4 + length)
                return;
            req.body = buffer->mid(headerEnd + 4, length);
            buffer->clear();
            const bool marker = req.url.path() == kMarkerPath;
            if (marker) {
                ++m_markers;
            } else {
                // Recorded before the responder runs, so a responder that reads requests() finds
                // the current one already there.
                m_requests.append(req);
                emit requestArrived();
            }
            const Reply reply = marker ? Reply{204, {}} : m_responder(req);
            // A delayed or held reply can outlive its socket, which deletes itself on disconnect;
            // the guard is then null and nothing is sent.
            QPointer<QTcpSocket> guard(socket);
            auto send = [guard, reply] {
                if (!guard)
                    return;
                if (reply.drop) {
                    guard->abort();
                    return;
                }
                QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
                out += "Content-Type: " + reply.contentType + "\r\n";
                for (const auto &[name, value] : reply.headers)
                    out += name + ": " + value + "\r\n";
                const bool whole = reply.announced < 0;
                out += "Content-Length: " + QByteArray::number(whole ? reply.body.size() : reply.announced) + "\r\n";
                out += "Connection: close\r\n\r\n" + reply.body;
                guard->write(out);
                if (whole) {
                    guard->disconnectFromHost();
                    return;
                }
                auto *more = new QTimer(guard);
                QObject::connect(more, &QTimer::timeout, guard, [socket = guard.data(), reply, sent = reply.body.size()]() mutable {
                    // The strict comparison keeps the total short of the announced length: a
                    // 10-byte body announced as 25 stops at 20.
                    if (sent + reply.body.size() < reply.announced) {
                        socket->write(reply.body);
                        sent += reply.body.size();
                    }
                });
                more->start(100);
            };
            if (reply.hold)
                m_held.append(send);
            else if (reply.delayMs > 0)
                QTimer::singleShot(reply.delayMs, this, send);
            else
                send();
        });
    }
}

void HttpFixture::release(int index)
{
    if (index < 0 || index >= m_held.size() || !m_held[index])
        return;
    // The slot is emptied, not removed, so later indexes stay put and a second release of the same
    // one does nothing.
    std::exchange(m_held[index], nullptr)();
}

bool HttpFixture::waitForRequests(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, timeoutMs);
}

bool HttpFixture::waitForMarker(QNetworkAccessManager &network, int timeoutMs)
{
    // Taken before sending, so markers from earlier calls don't end this wait.
    const int seen = m_markers;
    QUrl url = baseUrl();
    url.setPath(kMarkerPath);
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    return QTest::qWaitFor([&] { return m_markers > seen; }, timeoutMs);
}
