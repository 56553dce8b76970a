#pragma once

#include <QNetworkInterface>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "app/startup.h"

namespace tavik::sim {
class LaneServerSimulator;
class MdnsAnnouncer;
class SearchResponder;
class ShotScheduler;
class TargetSimulator;
}  // namespace tavik::sim

namespace tavik::demo {

struct DemoConfig {
    QString targetSerial = QStringLiteral("00DE30AABBCC0001");
    QString laneServerName = QStringLiteral("Demo Lane Server");
    // The target fires every 2 to 4 s; each lane that a connection registers for every 3 s.
    int shotIntervalMs = 2000;
    int shotIntervalSpreadMs = 2000;
    int laneShotIntervalMs = 3000;
    // The target shoots like a club shooter on the air rifle face: most shots within about
    // 6 mm of the centre (8.5 to 10.9), one in ten wider.
    double shotSpreadMm = 2.5;
    double wideShotShare = 0.1;
    double wideShotSpreadMm = 6.0;
    // A lane's shooter, told as the lane is registered for (bib, first name, surname; the bib
    // is this plus the lane number), and the sighting shots before its server starts the match.
    std::int64_t bibBase = 100;
    QString shooterName = QStringLiteral("Anna");
    QString shooterSurname = QStringLiteral("Berg");
    int sightingShots = 5;
};

// The loopback interface with its IPv4 address, as the operating system lists it.
[[nodiscard]] std::optional<QNetworkInterface> loopbackInterface();

// Where the demo keeps its preferences: a file of its own beside the program's, so that
// trying the demo leaves the program's last device and settings alone.
[[nodiscard]] QString demoPreferencesFile();

// The devices the demo plays, all on 127.0.0.1 in this process: one electronic target that
// answers the search and fires random shots around the centre, and one lane server with
// lanes 1 and 2 that multicast DNS announces on the loopback interface. A lane, once a
// connection registers for it, tells its shooter's bib and name, shoots, and its server starts
// the match after the sighting shots. Every port is a
// free one chosen at start, so that the demo runs beside tavik-sim and other demos.
//
// Multicast DNS on loopback: Linux gives `lo` no MULTICAST flag, yet a socket may join the
// group there and choose it as its multicast interface; the kernel then loops the datagrams
// back to the members on `lo` and sends nothing on any other interface. Both the announcer
// and the program's browser are given `lo` alone, so no root is needed and no datagram of
// the demo leaves the machine.
class DemoDevices : public QObject {
    Q_OBJECT
public:
    explicit DemoDevices(DemoConfig config = {}, QObject* parent = nullptr);
    ~DemoDevices() override;

    // Opens every device's sockets and starts the announcement and the shots; fails with
    // std::runtime_error naming what could not start.
    void start();

    // Start-up options whose target search and multicast-DNS browse look at these devices
    // on loopback only, with the preferences in the given file.
    [[nodiscard]] StartupOptions startupOptions(const QString& preferencesFile) const;

    [[nodiscard]] quint16 targetTcpPort() const;
    [[nodiscard]] quint16 laneServerPort() const;
    [[nodiscard]] const DemoConfig& config() const { return m_config; }

private:
    void startTarget();
    void startLaneServer();

    DemoConfig m_config;
    QNetworkInterface m_loopback;
    std::unique_ptr<sim::TargetSimulator> m_target;
    std::unique_ptr<sim::ShotScheduler> m_shots;
    std::unique_ptr<sim::SearchResponder> m_search;
    std::unique_ptr<sim::LaneServerSimulator> m_laneServer;
    std::unique_ptr<sim::MdnsAnnouncer> m_announcer;
    // Lanes whose match has been started: a lane registered for again keeps shooting its match.
    std::set<std::int64_t> m_matchStarted;
};

}  // namespace tavik::demo
