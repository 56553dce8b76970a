#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <cerrno>
#include <cstring>

#include "transport/socket_liveness.h"

namespace tavik {

namespace {

// The option's name and the system's reason when it is refused, else an empty text.
QString setOption(int descriptor, int level, int option, int value, const char* name) {
    if (::setsockopt(descriptor, level, option, &value, sizeof value) == 0) {
        return {};
    }
    return QLatin1String(name) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

QString enableLivenessProbes(qintptr descriptor, const LivenessTimers& timers) {
    if (descriptor < 0) {
        return QStringLiteral("no socket");
    }
    const int fd = static_cast<int>(descriptor);
    const struct {
        int level;
        int option;
        int value;
        const char* name;
    } options[] = {
        {SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE"},
        {IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(timers.idle.count()), "TCP_KEEPIDLE"},
        {IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(timers.interval.count()), "TCP_KEEPINTVL"},
        {IPPROTO_TCP, TCP_KEEPCNT, timers.probes, "TCP_KEEPCNT"},
        // Also ends the keep-alive probing once this much time passed without
        // an answer, and fails sends that stay unacknowledged as long.
        {IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(timers.unacknowledged.count()),
         "TCP_USER_TIMEOUT"},
    };
    for (const auto& o : options) {
        if (QString error = setOption(fd, o.level, o.option, o.value, o.name); !error.isEmpty()) {
            return error;
        }
    }
    return {};
}

}  // namespace tavik
