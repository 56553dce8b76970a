#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>

namespace tavik {

// How a connected TCP socket notices a peer that vanished without closing
// (a target that lost power sends no FIN): after `idle` without traffic the
// system probes the peer every `interval`, and gives up after `probes`
// unanswered probes. `unacknowledged` bounds how long sent data may stay
// unacknowledged before the connection fails, where the platform offers it.
// The socket then reports an error and closes, like a peer that ended the stream.
struct LivenessTimers {
    std::chrono::seconds idle{3};
    std::chrono::seconds interval{1};
    int probes = 3;
    std::chrono::milliseconds unacknowledged{6000};
};

// The timers of every device connection: a silent peer is noticed about 6 s
// after its last packet.
inline constexpr LivenessTimers kDeviceLivenessTimers{};

// Switches the liveness probes on for the connected TCP socket with the given
// native descriptor. Returns an empty text on success, else what failed; a
// failure leaves the connection usable, only without the early notice.
// One implementation per platform.
[[nodiscard]] QString enableLivenessProbes(qintptr descriptor, const LivenessTimers& timers);

}  // namespace tavik
