#pragma once

#include "core/event_stream.h"
#include "devices/session_control_event.h"
#include "targets/shot_event.h"

namespace tavik {

// The shots and session control events of whichever device is current. The device manager
// forwards its current device's events here, so a listener subscribes once for the whole run
// and needs no new subscription when the device reconnects or changes.
class DeviceEventSource {
public:
    virtual ~DeviceEventSource() = default;

    // Broadcast: a shot nobody listens to is dropped.
    [[nodiscard]] virtual EventStream<AnyShotEvent>& shotEvents() = 0;
    // Broadcast: an event nobody listens to is lost.
    [[nodiscard]] virtual EventStream<SessionControlEvent>& controlEvents() = 0;
};

}  // namespace tavik
