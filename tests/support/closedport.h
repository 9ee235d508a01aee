#pragma once
#include <QString>
#include <QtGlobal>

class QTcpServer;

// A loopback port a test can count on being closed: bound by a socket of its
// own that does not listen, so a connection to it is refused and no other
// process (a server's listen, an outgoing connection) is handed it, as a
// port let go after a probe could be. Until listenOn or the object's end.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;

    bool isValid() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // A server answers on the port from now on: it listens on the socket
    // that held it, so nothing can take the port in between.
    bool listenOn(QTcpServer &server);

private:
    int m_fd = -1;
    quint16 m_port = 0;
};
