#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "transport/socket_connect.h"

namespace tavik {

namespace {

// The system's reason for a failed connect, in the words QTcpSocket uses for
// the common ones, so that the log reads the same as before.
QString connectErrorText(int error) {
    switch (error) {
        case ECONNREFUSED:
            return QStringLiteral("Connection refused");
        case ENETUNREACH:
            return QStringLiteral("Network unreachable");
        case EHOSTUNREACH:
            return QStringLiteral("Host unreachable");
        case ETIMEDOUT:
            return QStringLiteral("Connection timed out");
        case EACCES:
        case EPERM:
            return QStringLiteral("Permission denied");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

ConnectStep failed(int error) {
    return {ConnectProgress::failed, connectErrorText(error)};
}

// The socket address of host:port; false for an address that is neither IPv4 nor IPv6.
bool toSocketAddress(const QHostAddress& host, quint16 port, sockaddr_storage& address,
                     socklen_t& length) {
    std::memset(&address, 0, sizeof address);
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(host.toIPv4Address());
        length = sizeof v4;
        return true;
    }
    if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::memcpy(&v6.sin6_addr, &bytes, sizeof bytes);
        if (const QString scope = host.scopeId(); !scope.isEmpty()) {
            bool numeric = false;
            const uint index = scope.toUInt(&numeric);
            v6.sin6_scope_id = numeric ? index : ::if_nametoindex(scope.toLocal8Bit().constData());
        }
        length = sizeof v6;
        return true;
    }
    return false;
}

}  // namespace

ConnectStart startTcpConnect(const QHostAddress& host, quint16 port) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!toSocketAddress(host, port, address, length)) {
        return {-1, {ConnectProgress::failed, QStringLiteral("Host not found")}};
    }
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {-1, failed(errno)};
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        return {fd, {ConnectProgress::connected, {}}};
    }
    const int error = errno;
    // An interrupted non-blocking connect goes on in the background, as one in progress.
    if (error == EINPROGRESS || error == EINTR) {
        return {fd, {ConnectProgress::inProgress, {}}};
    }
    ::close(fd);
    return {-1, failed(error)};
}

ConnectStep tcpConnectProgress(qintptr descriptor) {
    const int fd = static_cast<int>(descriptor);
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        return failed(errno);
    }
    if (error != 0) {
        return failed(error);
    }
    // No error yet: the peer's address is known only once the handshake is done.
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0) {
        return {ConnectProgress::connected, {}};
    }
    if (errno == ENOTCONN) {
        return {ConnectProgress::inProgress, {}};
    }
    return failed(errno);
}

void closeTcpDescriptor(qintptr descriptor) {
    if (descriptor >= 0) {
        ::close(static_cast<int>(descriptor));
    }
}

}  // namespace tavik
