/*
 * Turns the search command-line options into a running SearchResponder. The options must be added
 * to the parser before it parses; start then calls parse, binds the responder and keeps it in the
 * role. When a target role was given, parse asks its simulator for the ports to advertise, so that
 * role has to be started first for its real ports to be used. A bad value or a failed bind ends in
 * an exception from invalidOption.
 */
#include "simulator/search_role.h"

#include <QTextStream>

#include "discovery/device_info.h"
#include "discovery/search_answer.h"
#include "simulator/sim_options.h"
#include "simulator/target_role.h"

namespace tavik::sim {

// The defaults stand both in the help texts and in the default values, so change them together.
// The product default is written as hexadecimal with 0x because intOption reads the text back by
// its prefix. Busy flag and reported address have no default: parse tells by isSet whether they
// were given.
SearchRole::SearchRole(const TargetRole* target)
    : m_target(target),
      m_enable(QStringLiteral("search"), QStringLiteral("Answer the UDP target search.")),
      m_port(QStringLiteral("search-port"),
             QStringLiteral("UDP port the search requests arrive on (default 5002)."),
             QStringLiteral("port"), QString::number(kSearchPort)),
      m_serial(QStringLiteral("search-serial"),
               QStringLiteral("Serial number text of the answer (default 0011AABBCCDDEEFF)."),
               QStringLiteral("hex"), QStringLiteral("0011AABBCCDDEEFF")),
      m_product(QStringLiteral("search-product"),
                QStringLiteral("Product identifier of the answer (default 0xF000)."),
                QStringLiteral("number"),
                QStringLiteral("0x") + QString::number(kProductEt, 16).toUpper()),
      m_firmware(QStringLiteral("search-firmware"),
                 QStringLiteral("Firmware version of the answer (default 7)."),
                 QStringLiteral("number"), QStringLiteral("7")),
      m_lane(QStringLiteral("search-lane"),
             QStringLiteral("Lane number of the answer (default 1)."), QStringLiteral("number"),
             QStringLiteral("1")),
      m_busy(QStringLiteral("search-busy"),
             QStringLiteral("Busy flag of the answer, 0 or 1; left out when not given."),
             QStringLiteral("flag")),
      m_reportedIp(QStringLiteral("search-ip"),
                   QStringLiteral("Address the answer reports instead of our own."),
                   QStringLiteral("ip")),
      m_tcpPort(QStringLiteral("search-tcp-port"),
                QStringLiteral("TCP port the answer advertises (default: the target's with "
                               "--target, else 1470)."),
                QStringLiteral("port"), QStringLiteral("1470")),
      m_udpPort(QStringLiteral("search-udp-port"),
                QStringLiteral("UDP port the answer advertises (default: the target's with "
                               "--target, else 1471)."),
                QStringLiteral("port"), QStringLiteral("1471")) {}

QString SearchRole::description() const {
    return QStringLiteral("answers the UDP target search with a target's identity");
}

void SearchRole::addOptions(QCommandLineParser& parser) {
    parser.addOptions({m_enable, m_port, m_serial, m_product, m_firmware, m_lane, m_busy,
                       m_reportedIp, m_tcpPort, m_udpPort});
}

SearchRoleOptions SearchRole::parse(const QCommandLineParser& parser,
                                    const QString& address) const {
    SearchRoleOptions options;
    if (!options.address.setAddress(address)) {
        invalidOption(QStringLiteral("--address must be an IP address"));
    }
    // The range check keeps the value within 16 bits, so the cast loses nothing. Port 0 lets the
    // system choose, and start prints the port it got.
    options.port = static_cast<quint16>(intOption(parser, m_port, 0, 65535));
    SearchIdentity& identity = options.identity;
    identity.serial = parser.value(m_serial);
    if (identity.serial.isEmpty()) {
        invalidOption(QStringLiteral("--search-serial must not be empty"));
    }
    identity.product = intOption(parser, m_product, 0, 0xFFFF);
    identity.firmware = intOption(parser, m_firmware, 0, 0xFFFF);
    identity.lane = intOption(parser, m_lane, 0, 0xFFFF);
    if (parser.isSet(m_busy)) {
        identity.busy = intOption(parser, m_busy, 0, 1);
    }
    // Without the option the field stays empty, and the responder then reports the address it
    // works out for each request.
    if (parser.isSet(m_reportedIp)) {
        QHostAddress reported;
        if (!reported.setAddress(parser.value(m_reportedIp))) {
            invalidOption(QStringLiteral("--search-ip must be an IP address"));
        }
        identity.reportedIp = reported;
    }
    // Null both without a target role and while that role has not been started; the ports then
    // come from the options.
    const TargetSimulator* target = m_target ? m_target->simulator() : nullptr;
    // isSet is needed because value() returns the default text even when the option was not given.
    // With a target on port 5000 the answer advertises 5000; adding --search-tcp-port 6000 makes
    // it 6000; with neither it is 1470.
    identity.tcpPort = (target && !parser.isSet(m_tcpPort))
                           ? target->tcpPort()
                           : intOption(parser, m_tcpPort, 0, 65535);
    identity.udpPort = (target && !parser.isSet(m_udpPort))
                           ? target->udpPort()
                           : intOption(parser, m_udpPort, 0, 65535);
    return options;
}

void SearchRole::start(const QCommandLineParser& parser, const QString& address) {
    SearchRoleOptions options = parse(parser, address);
    auto responder = std::make_unique<SearchResponder>(options.identity);
    // invalidOption throws, so on failure the local responder is destroyed and m_responder keeps
    // its former value.
    if (!responder->listen(options.address, options.port)) {
        invalidOption(QStringLiteral("cannot listen for the search on %1:%2")
                          .arg(options.address.toString())
                          .arg(options.port));
    }
    // One line per request, so that a test can count the requests per sender.
    QObject::connect(responder.get(), &SearchResponder::requestReceived,
                     [](const QHostAddress& from) {
                         // Qt::endl also flushes, so a program reading this output through a pipe
                         // sees the line at once.
                         QTextStream(stdout) << "request from " << from.toString() << Qt::endl;
                     });
    // Prints the port of the bound socket, not the requested one, which may have been 0.
    QTextStream(stdout) << "Search answers on " << options.address.toString() << ": UDP port "
                        << responder->port() << Qt::endl;
    // The role takes over the responder here; left in the local pointer it would be destroyed, and
    // its socket closed, when start returns.
    m_responder = std::move(responder);
}

}  // namespace tavik::sim
