#pragma once

// The program's side and the simulators' side of the device tests across namespaces: trace
// lines of every thread, a thread in namespace "b" that owns the simulated devices, and one
// run of the program's services (no window) with its own preferences file.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

#include "app/startup.h"
#include "devices/device_connection_holder.h"
#include "devices/device_list_holder.h"
#include "devices/device_manager.h"
#include "netns_fixture.h"
#include "session/session_holder.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"
#include "simulator/lane_server.h"
#include "simulator/mdns_announcer.h"
#include "simulator/search_responder.h"
#include "simulator/target_simulator.h"
#include "transport/async_wait.h"
#include "transport/log_capture.h"
#include "ui/holder_providers.h"

namespace tavik::e2e {

// The device layer's trace lines, from every thread.
class Trace : public test::LogCapture {
public:
    Trace() : LogCapture(QStringLiteral("tavik.devices.debug=true")) {}
};

// The devices of namespace "b": whatever a test builds in it lives on this thread.
struct SimSide {
    std::unique_ptr<sim::TargetSimulator> target;
    std::unique_ptr<sim::SearchResponder> responder;
    std::unique_ptr<sim::LaneServerSimulator> laneServer;
    std::unique_ptr<sim::MdnsAnnouncer> announcer;
};

class SimHost : public QThread {
public:
    explicit SimHost(QString ns) : m_ns(std::move(ns)) {}
    ~SimHost() override { finish(); }

    bool begin() {
        start();
        m_ready.acquire();
        return m_ok;
    }
    // Runs f on the simulator's thread and waits for it.
    void call(const std::function<void(SimSide&)>& f) {
        QMetaObject::invokeMethod(
            m_context, [this, &f] { f(m_side); }, Qt::BlockingQueuedConnection);
    }
    template <typename R>
    R get(const std::function<R(SimSide&)>& f) {
        R result{};
        call([&](SimSide& side) { result = f(side); });
        return result;
    }
    void finish() {
        if (isRunning()) {
            call([](SimSide& side) { side = SimSide{}; });
            quit();
            wait(5000);
        }
    }

protected:
    void run() override {
        const QByteArray path = QStringLiteral("/run/netns/%1").arg(m_ns).toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        m_ok = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        QObject context;
        m_context = &context;
        m_ready.release();
        if (m_ok) {
            exec();
        }
        m_side = SimSide{};
    }

private:
    QString m_ns;
    QObject* m_context = nullptr;
    SimSide m_side;
    QSemaphore m_ready;
    bool m_ok = false;
};

// The namespaces of one test program, with the test thread in "a" and the simulators'
// thread in "b". Fails the calling test function when they cannot be made.
inline void enterNamespaces(const QString& tag, std::unique_ptr<NetnsPair>& net,
                            std::unique_ptr<SimHost>& sim) {
    net = std::make_unique<NetnsPair>(tag, 1);
    QString error;
    QVERIFY2(net->create(&error), qPrintable(error));
    QVERIFY2(net->enterA(&error), qPrintable(error));
    QCOMPARE(net->interfacesA().size(), 1);
    sim = std::make_unique<SimHost>(net->nsB());
    QVERIFY2(sim->begin(), "cannot move the simulator thread into namespace b");
}

// One run of the program's services with its own preferences file.
struct Program {
    Program(e2e::NetnsPair& net, const std::optional<QString>& lastDevice) {
        options.preferencesFile = dir.filePath(QStringLiteral("prefs.ini"));
        // Recorded sessions stay in the test's folder, never in the user's data folder.
        options.journalFolder = dir.filePath(QStringLiteral("journal"));
        e2e::NetnsPair* pair = &net;
        options.mdnsInterfaces = [pair] { return pair->interfacesA(); };
        const QString prefix = net.vethA(0).chopped(1);
        // Only this test's veth ends: never an interface of the machine.
        options.searchInterfaces = [prefix] {
            QList<SearchInterface> result;
            for (const SearchInterface& iface : hostSearchInterfaces()) {
                if (iface.name.startsWith(prefix)) {
                    result.append(iface);
                }
            }
            return result;
        };
        if (lastDevice) {
            PreferencesStore store(options.preferencesFile);
            test::runTask(store.setString(PreferenceKeys::lastDevice, *lastDevice));
        }
        test::runTask(startUp(registry, options));
    }

    [[nodiscard]] DeviceManager& devices() { return registry.get<DeviceManager>(); }
    [[nodiscard]] SessionHolder& session() { return provideSessionHolder(registry); }
    [[nodiscard]] DeviceConnectionHolder& connection() {
        return provideDeviceConnectionHolder(registry);
    }
    [[nodiscard]] DeviceListHolder& list() { return provideDeviceListHolder(registry); }
    [[nodiscard]] QString lastDevice() {
        return registry.get<PreferencesStore>()
            .getString(PreferenceKeys::lastDevice)
            .value_or(QStringLiteral("<absent>"));
    }
    [[nodiscard]] const Session& currentSession() { return session().state().session->session; }
    [[nodiscard]] bool hasSession() { return session().state().hasSession(); }
    [[nodiscard]] std::size_t shotCount() {
        const auto& state = session().state();
        return state.session ? state.session->session.shots.size() : 0;
    }

    QTemporaryDir dir;
    StartupOptions options;
    ServiceRegistry registry;
};

// A simulated target on address:tcpPort in namespace "b", with the search answer that names
// it (busy 0: free); false when the answer cannot listen there.
struct SearchedTarget {
    QString address;
    QString serial;
    quint16 tcpPort = 0;
    quint16 udpPort = 0;
    std::optional<int> busy = 0;
    sim::Fault fault;
};

inline bool startSearchedTarget(SimHost& host, const SearchedTarget& target) {
    bool ok = false;
    host.call([&](SimSide& side) {
        sim::TargetSimulatorConfig config;
        config.address = QHostAddress(target.address);
        config.tcpPort = target.tcpPort;
        config.udpPort = target.udpPort;
        side.target = std::make_unique<sim::TargetSimulator>(config);
        side.target->setFault(target.fault);
        side.target->start();
        sim::SearchIdentity identity;
        identity.serial = target.serial;
        identity.tcpPort = target.tcpPort;
        identity.udpPort = target.udpPort;
        identity.busy = target.busy;
        side.responder = std::make_unique<sim::SearchResponder>(identity);
        ok = side.responder->listen(QHostAddress::AnyIPv4, kSearchPort);
    });
    return ok;
}

// The target and its search answer go, as a target that is switched off.
inline void stopSearchedTarget(SimHost& host) {
    host.call([](SimSide& side) {
        side.responder.reset();
        side.target.reset();
    });
}

// A searched target as the program stores it under "lastDevice": free, with its ports.
inline IpDeviceInfo storedTarget(const QString& host, const QString& serial, quint16 tcpPort,
                                 quint16 udpPort) {
    IpDeviceInfo info;
    info.vendor = 0x1224;
    info.product = kProductEt;
    info.hardwareVersion = 2;
    info.firmwareVersion = 7;
    info.serialNumber = serial;
    info.busy = false;
    info.host = QHostAddress(host);
    info.port = tcpPort;
    info.clientIpAddr = info.host;
    info.laneNum = 1;
    info.udpPort = udpPort;
    info.canBlink = true;
    return info;
}

template <typename State>
bool holds(DeviceConnectionHolder& holder) {
    return std::holds_alternative<State>(holder.state());
}

}  // namespace tavik::e2e
