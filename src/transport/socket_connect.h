#pragma once

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

namespace tavik {

// One TCP connection attempt on a socket of the program's own, so that a try
// puts exactly one connection request on the wire. QTcpSocket::connectToHost
// cannot be used for it: it goes through every address of the host twice, so a
// target that refuses the connection would see two attempts per try. The
// connected socket is handed to a QTcpSocket afterwards. One implementation per
// platform; the waiting for the outcome is shared (openTcpConnection).

enum class ConnectProgress {
    connected,   // the connection is open
    inProgress,  // the handshake runs: wait until the socket turns writable
    failed,      // the attempt is over; `error` says why
};

struct ConnectStep {
    ConnectProgress progress = ConnectProgress::failed;
    QString error;
};

struct ConnectStart {
    // The non-blocking socket, or -1 when the attempt failed (the socket is then
    // closed already).
    qintptr descriptor = -1;
    ConnectStep step;
};

// Makes a non-blocking TCP socket for the address family of `host` and starts
// connecting it to host:port.
[[nodiscard]] ConnectStart startTcpConnect(const QHostAddress& host, quint16 port);

// Where a started attempt stands once its socket turned writable. Asks the
// system only; it never starts another attempt.
[[nodiscard]] ConnectStep tcpConnectProgress(qintptr descriptor);

// Closes a socket that was never handed to a QTcpSocket.
void closeTcpDescriptor(qintptr descriptor);

}  // namespace tavik
