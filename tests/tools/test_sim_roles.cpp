// The tavik-sim roles started from their command lines, as the program does,
// on loopback: the lanes and ports they choose, what the answers advertise, and
// the options they refuse.
#include <QCommandLineParser>
#include <QtTest>
#include <stdexcept>

#include "simulator/lane_server_role.h"
#include "simulator/search_role.h"
#include "simulator/sim_role.h"
#include "simulator/target_role.h"

using namespace tavik;
using namespace tavik::sim;

namespace {

// Parses the arguments with every role's options, as tavik-sim does.
struct Roles {
    // One set of roles and one parser per Roles object, so a test that needs a second command line
    // makes a second Roles.
    std::vector<std::unique_ptr<SimRole>> all = allSimRoles();
    QCommandLineParser parser;

    // Call it once per object: QCommandLineParser refuses an option name that it already has. The
    // result is false for an unknown option, where QCommandLineParser::process would end the
    // program. The parser skips the first argument as the program name, so one is put in front.
    bool parse(const QStringList& args) {
        for (const auto& role : all) {
            role->addOptions(parser);
        }
        return parser.parse(QStringList{QStringLiteral("tavik-sim")} + args);
    }
    template <typename R>
    R& role() {
        // The roles are held by their base type, so the wanted one is found by its dynamic type.
        for (const auto& r : all) {
            if (auto* found = dynamic_cast<R*>(r.get())) {
                return *found;
            }
        }
        // A logic_error is not a runtime_error, so start() could not mistake it for a refused
        // option.
        throw std::logic_error("role missing");
    }
    // The error text of starting the role, empty when it started.
    QString start(SimRole& role) {
        try {
            role.start(parser, QStringLiteral("127.0.0.1"));
        } catch (const std::runtime_error& error) {
            return QString::fromStdString(error.what());
        }
        return {};
    }
};

}  // namespace

// Each test builds its own Roles, so no options or running servers carry over from one test to the
// next.
class TestSimRoles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void laneServerHasOneConnectedTargetPerLane() {
        Roles roles;
        // Port 0 lets the system pick a free port. The space in "2, 7,3" checks that blanks around
        // a lane number are accepted.
        QVERIFY(roles.parse({"--lane-server", "--lane-port", "0", "--lanes", "2, 7,3",
                             "--lane-answer-delay", "50"}));
        auto& role = roles.role<LaneServerRole>();
        QCOMPARE(roles.start(role), QString());
        QVERIFY(role.server()->serverPort() != 0);
        const auto& lanes = role.server()->lanes();
        QCOMPARE(lanes.size(), 3u);
        // The lanes keep the order of the command line: 2, 7, 3 and not 2, 3, 7.
        const QList<std::int64_t> expected{2, 7, 3};
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            QCOMPARE(lanes[i].lane, expected[int(i)]);
            // The size is checked first because front() on an empty list is undefined.
            QCOMPARE(lanes[i].devices.size(), 1u);
            const SimLaneDevice& device = lanes[i].devices.front();
            QCOMPARE(device.serial, QStringLiteral("ET-%1").arg(expected[int(i)]));
            QCOMPARE(device.function, QStringLiteral("RealShot"));
            QCOMPARE(device.device, QStringLiteral("ETarget"));
            QVERIFY(device.connected);
        }
        // The role's parse() can be called again after the start; it reads the same parser, so the
        // delay is the 50 given above.
        QCOMPARE(role.parse(roles.parser, "127.0.0.1").answerDelay.count(), 50);
    }

    void searchAdvertisesTheRunningTargetsPorts() {
        Roles roles;
        QVERIFY(roles.parse({"--target", "--tcp-port", "0", "--udp-port", "0", "--search",
                             "--search-port", "0", "--search-busy", "1"}));
        // The target has to start before the search options are worked out: it was asked for port
        // 0, and the real numbers exist once it listens. The search role itself is not started
        // here.
        QCOMPARE(roles.start(roles.role<TargetRole>()), QString());
        const TargetSimulator* target = roles.role<TargetRole>().simulator();
        const SearchRoleOptions options = roles.role<SearchRole>().parse(roles.parser, "127.0.0.1");
        QCOMPARE(options.identity.tcpPort, int(target->tcpPort()));
        QCOMPARE(options.identity.udpPort, int(target->udpPort()));
        QCOMPARE(options.identity.busy, std::optional<int>(1));

        // Without the target the answer advertises what it is told.
        Roles alone;
        QVERIFY(alone.parse({"--search", "--search-tcp-port", "4100"}));
        const SearchRoleOptions own = alone.role<SearchRole>().parse(alone.parser, "127.0.0.1");
        QCOMPARE(own.identity.tcpPort, 4100);
        // This command line names no UDP port, so 1471 is a default, while 4100 was given.
        QCOMPARE(own.identity.udpPort, 1471);
    }

    // The role column is used twice, as the switch "--lane-server" and to find the role by name(),
    // so it must match exactly. The error column holds the beginning of the expected text.
    void refusedOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("error");
        QTest::newRow("lane not a number") << QStringList{"--lanes", "1,x"} << "lane-server"
                                           << "--lanes must be";
        QTest::newRow("lane twice") << QStringList{"--lanes", "4,4"} << "lane-server"
                                    << "--lanes names lane 4 twice";
        // 0 reads as a number but is refused with the same text as "1,x".
        QTest::newRow("lane 0") << QStringList{"--lanes", "0"} << "lane-server"
                                << "--lanes must be";
        QTest::newRow("negative chunk") << QStringList{"--lane-chunk", "-1"} << "lane-server"
                                        << "--lane-chunk must be";
        QTest::newRow("busy 2") << QStringList{"--search-busy", "2"} << "search"
                                << "--search-busy must be";
        QTest::newRow("reported ip") << QStringList{"--search-ip", "nowhere"} << "search"
                                     << "--search-ip must be";
        QTest::newRow("announce without a port") << QStringList{"--lane-port", "0"} << "announce"
                                                 << "--announce needs a lane";
        QTest::newRow("announce host with dots")
            << QStringList{"--announce-host", "a.b"} << "announce"
            << "--announce-host must";
        QTest::newRow("announce empty name") << QStringList{"--announce-name", ""} << "announce"
                                             << "--announce-name must";
    }
    void refusedOptions() {
        QFETCH(QStringList, args);
        QFETCH(QString, role);
        QFETCH(QString, error);
        Roles roles;
        // Parsing has to succeed, as these options are well formed for the parser; the refusal
        // comes from the role when it starts.
        QVERIFY(roles.parse(QStringList{"--" + role} + args));
        for (const auto& r : roles.all) {
            if (r->name() == role) {
                const QString text = roles.start(*r);
                // A role that did start gives an empty text, which does not begin with the
                // expected error, so the check fails then too.
                QVERIFY2(text.startsWith(error), qPrintable(text));
            }
        }
    }
};

QTEST_MAIN(TestSimRoles)
#include "test_sim_roles.moc"
