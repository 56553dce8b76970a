// winsock2.h comes first: the other two need its types, and it must precede
// any windows.h that Qt's headers may pull in.
#include <winsock2.h>

#include <mstcpip.h>
#include <ws2tcpip.h>

#include "transport/socket_liveness.h"

namespace tavik {

namespace {

QString lastError(const char* what) {
    return QLatin1String(what) + QStringLiteral(": error ") + QString::number(::WSAGetLastError());
}

}  // namespace

QString enableLivenessProbes(qintptr descriptor, const LivenessTimers& timers) {
    const auto socket = static_cast<SOCKET>(descriptor);
    if (socket == INVALID_SOCKET) {
        return QStringLiteral("no socket");
    }
    // Available on every supported Windows: switches the probes on with their
    // idle time and interval in milliseconds.
    tcp_keepalive values{};
    values.onoff = 1;
    values.keepalivetime = static_cast<ULONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(timers.idle).count());
    values.keepaliveinterval = static_cast<ULONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(timers.interval).count());
    DWORD returned = 0;
    if (::WSAIoctl(socket, SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned,
                   nullptr, nullptr) != 0) {
        return lastError("SIO_KEEPALIVE_VALS");
    }
    // The probe count is fixed at 10 before Windows 10 1703; where the option
    // exists it brings the count down. Refusal keeps the longer default.
#ifdef TCP_KEEPCNT
    const DWORD probes = static_cast<DWORD>(timers.probes);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, reinterpret_cast<const char*>(&probes),
                 sizeof probes);
#endif
    // Bounds the retransmission of unacknowledged data, in whole seconds.
    const DWORD maxRetransmit = static_cast<DWORD>(
        (timers.unacknowledged + std::chrono::milliseconds(999)) / std::chrono::seconds(1));
    if (::setsockopt(socket, IPPROTO_TCP, TCP_MAXRT, reinterpret_cast<const char*>(&maxRetransmit),
                     sizeof maxRetransmit) != 0) {
        return lastError("TCP_MAXRT");
    }
    return {};
}

}  // namespace tavik
