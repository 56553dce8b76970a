/*
 * Turns the target command-line options into a running TargetSimulator and a ShotScheduler that
 * fires through it. The options must be added to the parser before it parses; start then calls
 * parse, which checks the values before anything is opened, and brings up the simulator before the
 * scheduler. Invalid values end in a std::runtime_error. The role owns both objects, and
 * simulator() returns null until start has created one.
 */
#include "simulator/target_role.h"

#include <QTextStream>
#include <stdexcept>

namespace tavik::sim {

namespace {

[[noreturn]] void invalid(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

int intValue(const QCommandLineParser& parser, const QCommandLineOption& option, int minimum,
             int maximum) {
    bool ok = false;
    const QString text = parser.value(option);
    // Base 0 goes by the prefix, so a request code can be given as 0x81 (129); a leading zero
    // means octal.
    const int value = text.toInt(&ok, 0);
    if (!ok || value < minimum || value > maximum) {
        invalid(QStringLiteral("--%1 must be a whole number from %2 to %3")
                    .arg(option.names().constFirst())
                    .arg(minimum)
                    .arg(maximum));
    }
    return value;
}

}  // namespace

// Options with a default always yield a text, which parse checks like a given one. Key, shot,
// fault and fault code have none, so parse has to find out whether they were given. The defaults
// are repeated in the help texts and must be changed in both places.
TargetRole::TargetRole()
    : m_enable(QStringLiteral("target"), QStringLiteral("Play an electronic target.")),
      m_tcpPort(QStringLiteral("tcp-port"),
                QStringLiteral("Target TCP port; 0 picks a free one (default 5000)."),
                QStringLiteral("port"), QStringLiteral("5000")),
      m_udpPort(QStringLiteral("udp-port"),
                QStringLiteral("Target UDP port; 0 picks a free one (default 5001)."),
                QStringLiteral("port"), QStringLiteral("5001")),
      m_key(QStringLiteral("key"),
            QStringLiteral("Access-level key, 32 hexadecimal digits (default: the key the "
                           "program was built with)."),
            QStringLiteral("hex")),
      m_shot(QStringLiteral("shot"),
             QStringLiteral("A scripted shot at x,y millimetres, y upwards; repeat for more."),
             QStringLiteral("x,y")),
      m_randomShots(QStringLiteral("random-shots"),
                    QStringLiteral("Random shots after the scripted ones; -1 without end "
                                   "(default 0)."),
                    QStringLiteral("count"), QStringLiteral("0")),
      m_spread(QStringLiteral("spread"),
               QStringLiteral("Standard deviation of the random shots in millimetres "
                              "(default 10)."),
               QStringLiteral("mm"), QStringLiteral("10")),
      m_seed(QStringLiteral("seed"), QStringLiteral("Seed of the random shots (default 1)."),
             QStringLiteral("n"), QStringLiteral("1")),
      m_interval(QStringLiteral("interval"),
                 QStringLiteral("Milliseconds between shots (default 1000)."), QStringLiteral("ms"),
                 QStringLiteral("1000")),
      m_captureEvery(QStringLiteral("capture-every"),
                     QStringLiteral("Send a capture packet after every n shots (default 0: "
                                    "never)."),
                     QStringLiteral("n"), QStringLiteral("0")),
      m_fault(QStringLiteral("fault"),
              QStringLiteral("Misbehave when answering: silent, delay:<ms>, wrong-code, "
                             "wrong-length, close or garbage."),
              QStringLiteral("kind")),
      m_faultCode(QStringLiteral("fault-code"),
                  QStringLiteral("Apply --fault only to requests with this code (e.g. 0x81)."),
                  QStringLiteral("code")) {}

QString TargetRole::description() const {
    return QStringLiteral("electronic target speaking the binary protocol over TCP and UDP");
}

void TargetRole::addOptions(QCommandLineParser& parser) {
    parser.addOptions({m_enable, m_tcpPort, m_udpPort, m_key, m_shot, m_randomShots, m_spread,
                       m_seed, m_interval, m_captureEvery, m_fault, m_faultCode});
}

// Stops at the first bad value by throwing. Plan fields without an option, such as the wide shots
// and the uneven interval, keep the defaults of ShotPlan.
TargetRoleOptions TargetRole::parse(const QCommandLineParser& parser,
                                    const QString& address) const {
    TargetRoleOptions options;
    if (!options.config.address.setAddress(address)) {
        invalid(QStringLiteral("--address must be an IP address"));
    }
    options.config.tcpPort = static_cast<quint16>(intValue(parser, m_tcpPort, 0, 65535));
    options.config.udpPort = static_cast<quint16>(intValue(parser, m_udpPort, 0, 65535));
    // Without the option the key already in the configuration stays.
    if (parser.isSet(m_key)) {
        const auto key = parseAccessLevelKey(parser.value(m_key));
        if (!key) {
            invalid(QStringLiteral("--key must be 32 hexadecimal digits"));
        }
        options.config.key = *key;
    }

    // values() returns the repeated options in the order given, which becomes the firing order;
    // without the option the list is empty.
    for (const QString& text : parser.values(m_shot)) {
        const QStringList parts = text.split(QLatin1Char(','));
        bool okX = false;
        bool okY = false;
        // value() gives an empty text past the end of the list, so "5" fails on okY instead of
        // reading out of range. The size check is still needed for "1,2,3", whose first two parts
        // are good numbers. "12.5,-3" becomes the point (12.5, -3).
        const double x = parts.value(0).toDouble(&okX);
        const double y = parts.value(1).toDouble(&okY);
        if (parts.size() != 2 || !okX || !okY) {
            invalid(QStringLiteral("--shot must be two numbers x,y, not \"%1\"").arg(text));
        }
        options.plan.scripted.append(QPointF(x, y));
    }
    // The lower limit lets -1 through, which the scheduler's hasMore takes as a plan without end.
    options.plan.randomCount = intValue(parser, m_randomShots, -1, 1000000);
    bool ok = false;
    options.plan.spreadMm = parser.value(m_spread).toDouble(&ok);
    if (!ok || options.plan.spreadMm < 0) {
        invalid(QStringLiteral("--spread must be a number of millimetres, 0 or more"));
    }
    // The upper limit is the largest int, since intValue works in int although the seed is
    // unsigned.
    options.plan.seed = static_cast<quint32>(intValue(parser, m_seed, 0, 0x7FFFFFFF));
    // At least 1, because a QTimer with interval 0 would fire on every pass of the event loop.
    options.plan.intervalMs = intValue(parser, m_interval, 1, 3600000);
    options.plan.captureEvery = intValue(parser, m_captureEvery, 0, 1000000);

    if (parser.isSet(m_fault)) {
        const auto fault = parseFault(parser.value(m_fault));
        if (!fault) {
            invalid(
                QStringLiteral("--fault must be silent, delay:<ms>, wrong-code, "
                               "wrong-length, close or garbage"));
        }
        options.fault = *fault;
    }
    // Must come after --fault, whose assignment replaces the whole Fault and would wipe the code
    // set here.
    if (parser.isSet(m_faultCode)) {
        options.fault.onlyCode = static_cast<quint8>(intValue(parser, m_faultCode, 0, 255));
    }
    return options;
}

void TargetRole::start(const QCommandLineParser& parser, const QString& address) {
    TargetRoleOptions options = parse(parser, address);
    m_simulator = std::make_unique<TargetSimulator>(options.config);
    m_simulator->start();
    m_simulator->setFault(options.fault);
    // Asks the simulator for the ports, because the options may hold 0 while the sockets have real
    // ones.
    QTextStream(stdout) << "Target on " << options.config.address.toString() << ": TCP port "
                        << m_simulator->tcpPort() << ", UDP port " << m_simulator->udpPort()
                        << Qt::endl;
    // The scheduler keeps a reference to the simulator, so the simulator must outlive it. The
    // header declares m_scheduler after m_simulator, which makes it the first of the two to be
    // destroyed.
    m_scheduler = std::make_unique<ShotScheduler>(*m_simulator, options.plan);
    m_scheduler->start();
}

}  // namespace tavik::sim
