// winsock2.h comes first: ws2tcpip.h needs its types, and it must precede any
// windows.h that Qt's headers may pull in.
#include <winsock2.h>

#include <ws2tcpip.h>
#include <cstring>

#include "transport/socket_connect.h"

namespace tavik {

namespace {

// The system's reason for a failed connect, in the words QTcpSocket uses for
// the common ones, so that the log reads the same as before.
QString connectErrorText(int error) {
    switch (error) {
        case WSAECONNREFUSED:
            return QStringLiteral("Connection refused");
        case WSAENETUNREACH:
            return QStringLiteral("Network unreachable");
        case WSAEHOSTUNREACH:
            return QStringLiteral("Host unreachable");
        case WSAETIMEDOUT:
            return QStringLiteral("Connection timed out");
        case WSAEACCES:
            return QStringLiteral("Permission denied");
        default:
            return QStringLiteral("Socket error ") + QString::number(error);
    }
}

ConnectStep failed(int error) {
    return {ConnectProgress::failed, connectErrorText(error)};
}

// Qt's network module starts Winsock as well; the count it keeps makes a
// second start harmless, and the program never stops it.
bool winsockStarted() {
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// The socket address of host:port; false for an address that is neither IPv4 nor IPv6.
bool toSocketAddress(const QHostAddress& host, quint16 port, sockaddr_storage& address,
                     int& length) {
    std::memset(&address, 0, sizeof address);
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_port = ::htons(port);
        v4.sin_addr.s_addr = ::htonl(host.toIPv4Address());
        length = sizeof v4;
        return true;
    }
    if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = ::htons(port);
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::memcpy(&v6.sin6_addr, &bytes, sizeof bytes);
        // Windows names interfaces by number in addresses.
        v6.sin6_scope_id = host.scopeId().toULong();
        length = sizeof v6;
        return true;
    }
    return false;
}

}  // namespace

ConnectStart startTcpConnect(const QHostAddress& host, quint16 port) {
    sockaddr_storage address{};
    int length = 0;
    if (!toSocketAddress(host, port, address, length)) {
        return {-1, {ConnectProgress::failed, QStringLiteral("Host not found")}};
    }
    if (!winsockStarted()) {
        return {-1, failed(::WSAGetLastError())};
    }
    const SOCKET socket = ::WSASocketW(address.ss_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                       WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        return {-1, failed(::WSAGetLastError())};
    }
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        const int error = ::WSAGetLastError();
        ::closesocket(socket);
        return {-1, failed(error)};
    }
    const auto descriptor = static_cast<qintptr>(socket);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        return {descriptor, {ConnectProgress::connected, {}}};
    }
    const int error = ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
        return {descriptor, {ConnectProgress::inProgress, {}}};
    }
    ::closesocket(socket);
    return {-1, failed(error)};
}

ConnectStep tcpConnectProgress(qintptr descriptor) {
    const auto socket = static_cast<SOCKET>(descriptor);
    // Qt's notifier reports the end of the handshake (FD_CONNECT), success or
    // failure, as writability; the outcome is in SO_ERROR. A second connect()
    // would tell as well, but on a failed socket it starts a new attempt.
    int error = 0;
    int size = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
        return failed(::WSAGetLastError());
    }
    if (error != 0) {
        return failed(error);
    }
    sockaddr_storage peer{};
    int peerLength = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0) {
        return {ConnectProgress::connected, {}};
    }
    const int peerError = ::WSAGetLastError();
    if (peerError == WSAENOTCONN) {
        return {ConnectProgress::inProgress, {}};
    }
    return failed(peerError);
}

void closeTcpDescriptor(qintptr descriptor) {
    const auto socket = static_cast<SOCKET>(descriptor);
    if (socket != INVALID_SOCKET) {
        ::closesocket(socket);
    }
}

}  // namespace tavik
