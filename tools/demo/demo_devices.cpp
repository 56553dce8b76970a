#include "demo/demo_devices.h"

#include <QDir>
#include <QStandardPaths>
#include <chrono>
#include <stdexcept>

#include "simulator/lane_server.h"
#include "simulator/mdns_announcer.h"
#include "simulator/search_responder.h"
#include "simulator/shot_scheduler.h"
#include "simulator/target_simulator.h"

namespace tavik::demo {

namespace {

const QHostAddress kLoopback(QHostAddress::LocalHost);

[[noreturn]] void cannotStart(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

}  // namespace

std::optional<QNetworkInterface> loopbackInterface() {
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!iface.flags().testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip() == kLoopback) {
                return iface;
            }
        }
    }
    return std::nullopt;
}

// Builds the path only. The generic configuration folder does not depend on the application's
// name, so the result is the same whoever calls.
QString demoPreferencesFile() {
    // The program's own store is "Tavik/Tavik Et" in the same folder.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tavik/Tavik Et Demo.conf"));
}

DemoDevices::DemoDevices(DemoConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)) {}

// Defined here because the header only forward-declares the simulator types, and unique_ptr needs
// them complete to delete them.
DemoDevices::~DemoDevices() = default;

void DemoDevices::start() {
    const auto loopback = loopbackInterface();
    if (!loopback) {
        cannotStart(QStringLiteral("no loopback interface holds 127.0.0.1"));
    }
    // Stored before startLaneServer(), which announces on this interface. If a later step throws,
    // devices already started stay up until this object is destroyed.
    m_loopback = *loopback;
    startTarget();
    startLaneServer();
}

void DemoDevices::startTarget() {
    sim::TargetSimulatorConfig target;
    target.address = kLoopback;
    m_target = std::make_unique<sim::TargetSimulator>(target);
    m_target->start();

    // Filled in after the target has started, since the search answer must carry the ports it
    // really got.
    sim::SearchIdentity identity;
    identity.serial = m_config.targetSerial;
    identity.tcpPort = m_target->tcpPort();
    identity.udpPort = m_target->udpPort();
    m_search = std::make_unique<sim::SearchResponder>(identity);
    if (!m_search->listen(kLoopback, 0)) {
        cannotStart(QStringLiteral("cannot answer the target search on 127.0.0.1"));
    }

    sim::ShotPlan plan;
    plan.randomCount = -1;
    plan.spreadMm = m_config.shotSpreadMm;
    plan.wideShare = m_config.wideShotShare;
    plan.wideSpreadMm = m_config.wideShotSpreadMm;
    plan.intervalMs = m_config.shotIntervalMs;
    plan.intervalSpreadMs = m_config.shotIntervalSpreadMs;
    // The scheduler gets the target by reference; m_shots is declared after m_target and so is
    // destroyed before it.
    m_shots = std::make_unique<sim::ShotScheduler>(*m_target, plan);
    m_shots->start();
}

void DemoDevices::startLaneServer() {
    std::vector<sim::SimLane> lanes;
    for (const std::int64_t lane : {1, 2}) {
        sim::SimLaneDevice device;
        device.serial = QStringLiteral("ET-%1").arg(lane);
        lanes.push_back(sim::SimLane{lane, {device}});
    }
    m_laneServer = std::make_unique<sim::LaneServerSimulator>(std::move(lanes));
    if (!m_laneServer->listen(kLoopback, 0)) {
        cannotStart(QStringLiteral("cannot listen as lane server on 127.0.0.1"));
    }
    // A lane registered for tells its shooter and shoots, its shots counted from the first;
    // after the sighting shots its server starts the match.
    const auto interval = std::chrono::milliseconds(m_config.laneShotIntervalMs);
    sim::LaneServerSimulator* server = m_laneServer.get();
    // The server emits this after recording the registration, so the messages sent here already
    // reach the new client. With the default bib base of 100, lane 2 is told bib 102.
    connect(server, &sim::LaneServerSimulator::laneRegistered, this,
            [this, server, interval](qint64 lane) {
                server->sendSetBib(lane, m_config.bibBase + lane, m_config.shooterName,
                                   m_config.shooterSurname);
                // Replaces a timer the lane already has, so registering again starts a new series.
                // The count of -1 sets no limit, and the lane number as seed gives the two lanes
                // different seeds.
                server->startShooting(lane, interval, -1, static_cast<std::uint32_t>(lane));
                if (m_matchStarted.contains(lane)) {
                    return;
                }
                // The half interval puts the match start between two shots: with 3000 ms and 5
                // sighting shots they fall at 3 to 15 s, the match starts at 16.5 s and the next
                // shot comes at 18 s.
                server->scheduleAfter(interval * m_config.sightingShots + interval / 2,
                                      [this, lane](sim::LaneServerSimulator& lanes) {
                                          // The result is the number of clients reached. If none
                                          // was left on the lane it stays unmarked, and the next
                                          // registration schedules the match start again.
                                          if (lanes.sendMatch(lane) > 0) {
                                              m_matchStarted.insert(lane);
                                          }
                                      });
            });
    connect(server, &sim::LaneServerSimulator::laneUnregistered, this,
            [server](qint64 lane) { server->stopShooting(lane); });

    sim::MdnsAnnouncement announcement;
    announcement.instanceName = m_config.laneServerName;
    announcement.hostName = QStringLiteral("demolane");
    announcement.port = m_laneServer->serverPort();
    announcement.interfaces = {m_loopback};
    m_announcer = std::make_unique<sim::MdnsAnnouncer>(announcement);
    if (!m_announcer->start()) {
        cannotStart(QStringLiteral("cannot announce the lane server by multicast DNS on %1: the "
                                   "multicast-DNS port is taken by a program that does not share "
                                   "it")
                        .arg(m_loopback.name()));
    }
}

StartupOptions DemoDevices::startupOptions(const QString& preferencesFile) const {
    StartupOptions options;
    options.preferencesFile = preferencesFile;
    // A local copy, so that the functions below hold values and do not depend on this object.
    const QNetworkInterface loopback = m_loopback;
    options.mdnsInterfaces = [loopback] { return QList<QNetworkInterface>{loopback}; };
    options.searchInterfaces = [name = loopback.name()] {
        return QList<SearchInterface>{SearchInterface{name, {kLoopback}}};
    };
    options.searchDestination = kLoopback;
    // Read once, here: call this after start(), as before it the port is 0.
    options.searchPort = m_search ? m_search->port() : 0;
    return options;
}

quint16 DemoDevices::targetTcpPort() const {
    return m_target ? m_target->tcpPort() : 0;
}

quint16 DemoDevices::laneServerPort() const {
    return m_laneServer ? m_laneServer->serverPort() : 0;
}

}  // namespace tavik::demo
