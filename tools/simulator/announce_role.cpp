/*
 * Turns the --announce options into a multicast-DNS announcement of the lane server and keeps the
 * announcer running. start() lets parse() check the options and build the announcement, and only
 * then opens the announcer. parse() asks the lane server role for its port, so a lane server run
 * in the same process has to be started before this role. Whatever is wrong ends in
 * invalidOption(), and the code after those calls relies on its not returning.
 */
#include "simulator/announce_role.h"

#include <QTextStream>

#include "simulator/lane_server_role.h"
#include "simulator/sim_options.h"

namespace tavik::sim {

namespace {

// A DNS label holds 1 to 63 bytes.
void checkLabel(const QString& text, const QString& option) {
    // Counted in UTF-8 bytes, not characters: 32 letters "ä" make 64 bytes and are refused.
    const qsizetype size = text.toUtf8().size();
    if (size < 1 || size > 63) {
        invalidOption(QStringLiteral("--%1 must be 1 to 63 bytes long").arg(option));
    }
}

}  // namespace

// The role is borrowed, not owned, and must outlive this object; it may be null, which parse()
// allows for.
AnnounceRole::AnnounceRole(const LaneServerRole* laneServer)
    : m_laneServer(laneServer),
      m_enable(QStringLiteral("announce"),
               QStringLiteral("Announce the lane server by multicast DNS on the interface that "
                              "holds --address.")),
      m_instance(QStringLiteral("announce-name"),
                 QStringLiteral("Service instance name (default \"Simulated Lane Server\")."),
                 QStringLiteral("name"), QStringLiteral("Simulated Lane Server")),
      m_host(QStringLiteral("announce-host"),
             QStringLiteral("Host name announced, without .local (default simlane)."),
             QStringLiteral("name"), QStringLiteral("simlane")) {}

QString AnnounceRole::description() const {
    return QStringLiteral("announces the lane server by multicast DNS (_tavik-server._tcp)");
}

void AnnounceRole::addOptions(QCommandLineParser& parser) {
    parser.addOptions({m_enable, m_instance, m_host});
}

MdnsAnnouncement AnnounceRole::parse(const QCommandLineParser& parser,
                                     const QString& address) const {
    MdnsAnnouncement announcement;
    announcement.serviceType = QStringLiteral("_tavik-server._tcp");
    announcement.instanceName = parser.value(m_instance);
    checkLabel(announcement.instanceName, m_instance.names().constFirst());
    announcement.hostName = parser.value(m_host);
    checkLabel(announcement.hostName, m_host.names().constFirst());
    // The name stands for a single DNS label; a dot would split it into several.
    if (announcement.hostName.contains(QLatin1Char('.'))) {
        invalidOption(QStringLiteral("--announce-host must be one name without dots"));
    }

    // A running server is asked first because it knows the port it really bound. Without one the
    // port comes from the options, and without a lane server role it keeps its default.
    const LaneServerSimulator* server = m_laneServer ? m_laneServer->server() : nullptr;
    if (server) {
        announcement.port = server->serverPort();
    } else if (m_laneServer) {
        announcement.port = m_laneServer->requestedPort(parser);
    }
    if (announcement.port == 0) {
        invalidOption(
            QStringLiteral("--announce needs a lane server port: run --lane-server "
                           "or give --lane-port"));
    }

    QHostAddress own;
    if (!own.setAddress(address) || own.protocol() != QAbstractSocket::IPv4Protocol ||
        own == QHostAddress::AnyIPv4) {
        invalidOption(
            QStringLiteral("--announce needs --address to be one IPv4 address of this "
                           "machine"));
    }
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip() == own) {
                // Assigned, not appended, so the list holds at most one interface; if two hold the
                // address, the one listed last wins.
                announcement.interfaces = {iface};
            }
        }
    }
    if (announcement.interfaces.isEmpty()) {
        invalidOption(QStringLiteral("no interface holds %1").arg(own.toString()));
    }
    return announcement;
}

void AnnounceRole::start(const QCommandLineParser& parser, const QString& address) {
    const MdnsAnnouncement announcement = parse(parser, address);
    // Kept local until it has started, so a failure leaves m_announcer as it was.
    auto announcer = std::make_unique<MdnsAnnouncer>(announcement);
    if (!announcer->start()) {
        invalidOption(QStringLiteral("cannot announce on %1: the multicast-DNS port is taken or "
                                     "the interface takes no multicast")
                          .arg(announcement.interfaces.constFirst().name()));
    }
    QTextStream(stdout) << "Announcing \"" << announcement.instanceName << "\" ("
                        << announcement.serviceType << ", port " << announcement.port << ") on "
                        << announcement.interfaces.constFirst().name() << Qt::endl;
    m_announcer = std::move(announcer);
}

}  // namespace tavik::sim
