#pragma once

// What the shot-latency benchmarks share: a monotonic clock in nanoseconds, a coroutine run
// to its end on the event loop, and the simulated target on a thread of its own, so that its
// sends and the program's receipt are timed on different threads.

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>

#include "discovery/device_info.h"
#include "protocol/et_shot.h"
#include "simulator/target_simulator.h"

namespace tavik::bench {

inline std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs the task on the event loop; false when it failed.
inline bool run(QCoro::Task<void> task) {
    return QCoro::waitFor([](QCoro::Task<void> awaited) -> QCoro::Task<bool> {
        try {
            co_await awaited;
        } catch (const std::exception&) {
            co_return false;
        }
        co_return true;
    }(std::move(task)));
}

// The simulated target on its own thread.
class TargetThread : public QThread {
public:
    TargetThread() = default;
    // A benchmark that gives up early leaves the target running: it ends here.
    ~TargetThread() override {
        quit();
        wait();
    }
    TargetThread(const TargetThread&) = delete;
    TargetThread& operator=(const TargetThread&) = delete;

    void startTarget() {
        start();
        while (m_port.load() == 0) {
            QThread::msleep(1);
        }
    }
    [[nodiscard]] quint16 port() const { return m_port.load(); }
    // Queues a shot; its send time is taken on the target's thread.
    void fire(quint32 time, double x, double y) {
        QMetaObject::invokeMethod(m_context, [this, time, x, y] {
            sentAt.store(nowNs());
            m_target->sendShot(EtShot{time, x, y});
        });
    }

    std::atomic<std::int64_t> sentAt{0};

protected:
    void run() override {
        QObject context;
        sim::TargetSimulatorConfig config;
        config.udpPort.reset();
        sim::TargetSimulator target(config);
        target.start();
        m_context = &context;
        m_target = &target;
        m_port.store(target.tcpPort());
        exec();
    }

private:
    QObject* m_context = nullptr;
    sim::TargetSimulator* m_target = nullptr;
    std::atomic<quint16> m_port{0};
};

// The simulated target as the program's device list records it: on loopback at `port`.
inline IpDeviceInfo loopbackTarget(quint16 port) {
    IpDeviceInfo record;
    record.vendor = 0x1224;
    record.product = kProductEt;
    record.serialNumber = QStringLiteral("0011AABBCCDDEEFF");
    record.host = QHostAddress(QHostAddress::LocalHost);
    record.clientIpAddr = record.host;
    record.port = port;
    return record;
}

}  // namespace tavik::bench
