/*
 * Hands a transport callbacks that count connects and disconnects and collect error texts for
 * tests to read; they capture this object, so it must stay in place while they can run.
 */
#pragma once

#include <QStringList>
#include <chrono>

#include "transport/device_transport.h"

namespace tavik::test {

// Records the callbacks a transport makes.
struct TransportEvents {
    int connected = 0;
    int disconnected = 0;
    QStringList errors;

    QCoro::Task<void> connect(DeviceTransport& transport,
                              std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return transport.connect([this] { ++connected; }, [this] { ++disconnected; },
                                 [this](const QString& error) { errors << error; }, timeout);
    }
};

}  // namespace tavik::test
