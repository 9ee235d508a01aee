#include "closedport.h"

#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

ClosedPort::ClosedPort()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    // No SO_REUSEADDR: with it, any listen that sets it too (Qt's, Node's)
    // could take the port while this socket is not listening.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ClosedPort::listenOn(QTcpServer &server)
{
    if (m_fd < 0 || ::listen(m_fd, SOMAXCONN) != 0)
        return false;
    if (!server.setSocketDescriptor(m_fd))
        return false;
    m_fd = -1; // the server's now
    return true;
}
