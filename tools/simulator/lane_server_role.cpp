/*
 * Turns command-line options into a running lane server simulator. The constructor declares the
 * options with their defaults, parse() checks and converts them into a LaneServerRoleOptions, and
 * start() builds, binds and configures the simulator from that before keeping it in m_server. Bad
 * values and a failed bind both end in invalidOption, and the code after such a call relies on it
 * not returning.
 */
#include "simulator/lane_server_role.h"

#include <QSet>
#include <QTextStream>

#include "simulator/sim_options.h"

namespace tavik::sim {

// Defaults are text and pass through the same checks as typed values. They also win over the
// initial values in LaneServerRoleOptions, because parse() overwrites those fields.
LaneServerRole::LaneServerRole()
    : m_enable(QStringLiteral("lane-server"), QStringLiteral("Play a lane server.")),
      m_port(QStringLiteral("lane-port"),
             QStringLiteral("Lane server TCP port; 0 picks a free one (default 4000)."),
             QStringLiteral("port"), QStringLiteral("4000")),
      m_lanes(QStringLiteral("lanes"),
              QStringLiteral("Lane numbers, comma-separated; one connected target per lane, "
                             "serial ET-<lane> (default 1)."),
              QStringLiteral("list"), QStringLiteral("1")),
      m_shotInterval(QStringLiteral("lane-shot-interval"),
                     QStringLiteral("Milliseconds between generated shots on each lane "
                                    "(default 0: no shots)."),
                     QStringLiteral("ms"), QStringLiteral("0")),
      m_answerDelay(QStringLiteral("lane-answer-delay"),
                    QStringLiteral("Milliseconds every answer is held back (default 0)."),
                    QStringLiteral("ms"), QStringLiteral("0")),
      m_chunk(QStringLiteral("lane-chunk"),
              QStringLiteral("Cut every write into pieces of this many bytes (default 0: "
                             "whole)."),
              QStringLiteral("bytes"), QStringLiteral("0")) {}

QString LaneServerRole::description() const {
    return QStringLiteral("lane server speaking the JSON lane protocol over TCP");
}

void LaneServerRole::addOptions(QCommandLineParser& parser) {
    parser.addOptions({m_enable, m_port, m_lanes, m_shotInterval, m_answerDelay, m_chunk});
}

// The range limit comes before the cast, so no port number is cut down to 16 bits.
quint16 LaneServerRole::requestedPort(const QCommandLineParser& parser) const {
    return static_cast<quint16>(intOption(parser, m_port, 0, 65535));
}

LaneServerRoleOptions LaneServerRole::parse(const QCommandLineParser& parser,
                                            const QString& address) const {
    LaneServerRoleOptions options;
    // setAddress only reads literal addresses and looks nothing up, so a host name such as
    // "localhost" is refused.
    if (!options.address.setAddress(address)) {
        invalidOption(QStringLiteral("--address must be an IP address"));
    }
    options.port = requestedPort(parser);

    QSet<qint64> seen;
    // split keeps empty parts, so "1,,2" or a trailing comma fails the number check below, while
    // "1, 2" passes thanks to the trimming.
    for (const QString& text : parser.value(m_lanes).split(QLatin1Char(','))) {
        bool ok = false;
        const int lane = text.trimmed().toInt(&ok);
        if (!ok || lane < 1 || lane > 9999) {
            invalidOption(
                QStringLiteral("--lanes must be lane numbers from 1 to 9999, comma-separated"));
        }
        // Compares numbers rather than text, so "1,01" is refused as a duplicate too.
        if (seen.contains(lane)) {
            invalidOption(QStringLiteral("--lanes names lane %1 twice").arg(lane));
        }
        seen.insert(lane);
        SimLaneDevice device;
        device.serial = QStringLiteral("ET-%1").arg(lane);
        options.lanes.push_back(SimLane{lane, {device}});
    }
    options.shotInterval = std::chrono::milliseconds(intOption(parser, m_shotInterval, 0, 3600000));
    options.answerDelay = std::chrono::milliseconds(intOption(parser, m_answerDelay, 0, 600000));
    options.chunkBytes = intOption(parser, m_chunk, 0, 1000000);
    return options;
}

void LaneServerRole::start(const QCommandLineParser& parser, const QString& address) {
    // Parsing comes first, so a bad option stops the start before any port is opened.
    LaneServerRoleOptions options = parse(parser, address);
    auto server = std::make_unique<LaneServerSimulator>(options.lanes);
    if (!server->listen(options.address, options.port)) {
        invalidOption(QStringLiteral("cannot listen as lane server on %1:%2")
                          .arg(options.address.toString())
                          .arg(options.port));
    }
    // With no delay the standing fault stays unset and answers go out normally.
    if (options.answerDelay.count() > 0) {
        server->setStandingAnswerFault(AnswerFault::late(options.answerDelay));
    }
    // Delay and chunking are set before any shooting starts, so the first generated shot is
    // already cut as asked.
    server->setChunking(options.chunkBytes);
    QStringList laneNumbers;
    for (const SimLane& lane : options.lanes) {
        laneNumbers.append(QString::number(lane.lane));
        if (options.shotInterval.count() > 0) {
            // Each lane its own seed, so that the lanes do not shoot alike.
            server->startShooting(lane.lane, options.shotInterval, -1,
                                  static_cast<std::uint32_t>(lane.lane));
        }
    }
    // Prints the port the server reports, not the one requested: with port 0 the real number
    // exists only after listen(). Qt::endl flushes, so a program waiting on this output sees the
    // line at once.
    QTextStream(stdout) << "Lane server on " << options.address.toString() << ": TCP port "
                        << server->serverPort() << ", lanes " << laneNumbers.join(QLatin1Char(','))
                        << Qt::endl;
    // Kept only once everything has succeeded; after an earlier exception the local pointer
    // destroys the simulator and m_server is unchanged.
    m_server = std::move(server);
}

}  // namespace tavik::sim
