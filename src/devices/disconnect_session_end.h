#pragma once

#include <qcoro/qcorotask.h>

namespace tavik {

// What the connection holder needs of the shooting session, which lives above the devices:
// before the user's disconnect the session is restarted on the same target without shooter
// data, so that the next shooter does not inherit it.
class DisconnectSessionEnd {
public:
    virtual ~DisconnectSessionEnd() = default;

    // A fresh session on the current target without shooter; nothing without a session.
    virtual QCoro::Task<void> endSessionForDisconnect() = 0;

protected:
    DisconnectSessionEnd() = default;
    DisconnectSessionEnd(const DisconnectSessionEnd&) = default;
    DisconnectSessionEnd& operator=(const DisconnectSessionEnd&) = default;
};

}  // namespace tavik
