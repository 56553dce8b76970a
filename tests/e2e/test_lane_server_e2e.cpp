// Lane-server discovery across two network namespaces: our multicast-DNS browser
// runs in namespace "a"; a real avahi-daemon in namespace "b" announces a lane
// server from a static service file. The daemon runs in a private mount namespace
// where its service folder and run folder are this test's own, so the machine's
// /etc/avahi/services is never written and parallel runs do not meet.
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "discovery/lane_server_discovery_source.h"
#include "discovery/mdns_browser.h"
#include "netns_fixture.h"
#include "simulator/mdns_announcer.h"

using namespace tavik;

namespace {

// Runs the simulator's announcer on its own thread inside namespace "b".
class AnnouncerThread : public QThread {
public:
    // The announcement is taken by value, so run() fills in the interfaces on the thread's own
    // copy and the caller's stays as it was for later comparison.
    AnnouncerThread(QString nsName, QString interfaceName, sim::MdnsAnnouncement announcement)
        : m_ns(std::move(nsName)),
          m_interface(std::move(interfaceName)),
          m_announcement(std::move(announcement)) {}

    // Starts the thread and waits until the announcer runs (or failed to).
    bool startAnnouncer() {
        start();
        // run() releases the semaphore once on either path, so this returns after a failure too.
        // m_ok is written before the release, which lets this thread read the plain bool without a
        // lock.
        m_ready.acquire();
        return m_ok;
    }

protected:
    void run() override {
        const QByteArray path = QStringLiteral("/run/netns/%1").arg(m_ns).toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        // setns() with CLONE_NEWNET moves only the calling thread, so the test's own thread stays
        // in namespace "a". It must come before the interface look-up and the announcer, since a
        // socket belongs to the namespace it was created in.
        const bool entered = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (!entered) {
            m_ready.release();
            return;
        }
        // Looked up here, not in the constructor: an interface name resolves in the namespace of
        // the calling thread.
        m_announcement.interfaces = {QNetworkInterface::interfaceFromName(m_interface)};
        sim::MdnsAnnouncer announcer(m_announcement);
        m_ok = announcer.start();
        m_ready.release();
        if (m_ok) {
            // The event loop runs until quit(); stop() then runs on the thread that created the
            // announcer, before it goes out of scope.
            exec();
            announcer.stop();
        }
    }

private:
    QString m_ns;
    QString m_interface;
    sim::MdnsAnnouncement m_announcement;
    QSemaphore m_ready;
    bool m_ok = false;
};

}  // namespace

class TestLaneServerE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_net.reset(); }
    void foundWithAddressAndPortAndLostWhenDaemonStops();
    void simulatorAnnouncementIsFoundAndLost();

private:
    QProcess* startAvahi();

    // Shared by both tests. Their browser configs hold a raw pointer to it, so it must outlive
    // every browser.
    std::unique_ptr<e2e::NetnsPair> m_net;
    QTemporaryDir m_dir;
    QString m_serviceName;
};

void TestLaneServerE2e::initTestCase() {
    TAVIK_REQUIRE_NETNS();
    // The second look covers a PATH without /usr/sbin. A missing daemon fails the run instead of
    // skipping it.
    if (QStandardPaths::findExecutable("avahi-daemon").isEmpty() &&
        !QFile::exists("/usr/sbin/avahi-daemon")) {
        QFAIL("avahi-daemon is not installed (scripts/install-deps.sh installs it)");
    }
    QVERIFY(m_dir.isValid());
    m_net = std::make_unique<e2e::NetnsPair>(QStringLiteral("lane"), 1);
    QString error;
    QVERIFY2(m_net->create(&error), qPrintable(error));
    QVERIFY2(m_net->enterA(&error), qPrintable(error));
    QCOMPARE(m_net->interfacesA().size(), 1);
}

QProcess* TestLaneServerE2e::startAvahi() {
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // The process id keeps names of parallel runs apart: pid 1234 gives "Range Lane Server 1234"
    // and host "tvklane1234".
    m_serviceName = QStringLiteral("Range Lane Server ") + pid;
    QDir(m_dir.path()).mkpath("services");
    QFile config(m_dir.filePath("avahi-daemon.conf"));
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral("[server]\nhost-name=tvklane%1\nuse-ipv4=yes\nuse-ipv6=no\n"
                                "enable-dbus=no\nallow-interfaces=%2\n"
                                "[publish]\npublish-addresses=yes\n")
                     .arg(pid, m_net->vethB(0))
                     .toUtf8());
    // Closing flushes the buffered text, so the daemon finds a complete file when it starts.
    config.close();
    QFile service(m_dir.filePath("services/lane.service"));
    service.open(QIODevice::WriteOnly);
    // The type has to match what kLaneServerServiceType browses for, and the test expects port
    // 4000 back.
    service.write(QStringLiteral("<?xml version=\"1.0\" standalone='no'?>\n"
                                 "<!DOCTYPE service-group SYSTEM \"avahi-service.dtd\">\n"
                                 "<service-group><name>%1</name>"
                                 "<service><type>_tavik-server._tcp</type><port>4000</port>"
                                 "</service></service-group>\n")
                      .arg(m_serviceName)
                      .toUtf8());
    service.close();
    // Every exec replaces the process before it, so SIGTERM reaches the daemon itself.
    const QString script = QStringLiteral(
        "mkdir -p /run/avahi-daemon && mount -t tmpfs tmpfs /run/avahi-daemon && "
        "mount --bind \"$1\" /etc/avahi/services && "
        "exec avahi-daemon -f \"$2\" --no-drop-root --no-chroot --no-rlimits");
    // The word after the script becomes $0, so the service folder is $1 and the config file $2.
    // Private propagation keeps the two mounts from spreading back to the machine.
    return m_net->startInB("unshare",
                           {"-m", "--propagation", "private", "sh", "-c", script, "sh",
                            m_dir.filePath("services"), m_dir.filePath("avahi-daemon.conf")});
}

void TestLaneServerE2e::foundWithAddressAndPortAndLostWhenDaemonStops() {
    MdnsBrowserConfig config;
    e2e::NetnsPair* net = m_net.get();
    config.interfaces = [net] { return net->interfacesA(); };
    MdnsBrowser browser(config);
    LaneServerDiscoverySource source(browser, {kLaneServerServiceType});
    QList<DeviceInfoList> lists;
    auto sub = source.deviceList().observe([&](const DeviceInfoList& l) { lists.append(l); });
    // The subscription drives the browsing: the count is 1 while it lives and 0 after cancel()
    // below.
    QCOMPARE(source.browseCount(), 1);
    QVERIFY(browser.isListening());

    QProcess* avahi = startAvahi();
    // This only shows that the outer command started; the wait below covers the mounts and the
    // daemon's start, and prints its output on failure.
    QVERIFY2(avahi->waitForStarted(5000), qPrintable(avahi->errorString()));
    QTRY_VERIFY2_WITH_TIMEOUT(!source.deviceList().value().empty(),
                              qPrintable(QString::fromLocal8Bit(avahi->readAll())), 20000);
    const DeviceInfoList& list = source.deviceList().value();
    QCOMPARE(list.size(), 1u);
    const auto& server = std::get<ServerDeviceInfo>(list.front());
    QCOMPARE(server.name, m_serviceName);
    QCOMPARE(server.endpoint.address, QHostAddress(m_net->addressB(0)));
    QCOMPARE(server.endpoint.port, 4000);

    // The daemon says goodbye as it leaves.
    e2e::NetnsPair::stop(avahi);
    QTRY_VERIFY_WITH_TIMEOUT(source.deviceList().value().empty(), 5000);
    // The list with the server and the empty one after it make two; at least one more publication
    // is expected, and extra updates do no harm.
    QVERIFY(lists.size() >= 3);

    sub.cancel();
    QCOMPARE(source.browseCount(), 0);
    QVERIFY(!browser.isListening());
}

void TestLaneServerE2e::simulatorAnnouncementIsFoundAndLost() {
    sim::MdnsAnnouncement announcement;
    announcement.instanceName =
        QStringLiteral("Simulated Lane %1").arg(QCoreApplication::applicationPid());
    announcement.hostName = QStringLiteral("simlane%1").arg(QCoreApplication::applicationPid());
    announcement.port = 4100;
    announcement.txt = {"lanes=4"};

    MdnsBrowserConfig config;
    e2e::NetnsPair* net = m_net.get();
    config.interfaces = [net] { return net->interfacesA(); };
    MdnsBrowser browser(config);
    LaneServerDiscoverySource source(browser, {kLaneServerServiceType});
    // The callback does nothing, but the subscription is needed to keep the source browsing.
    auto sub = source.deviceList().observe([](const DeviceInfoList&) {});

    AnnouncerThread thread(m_net->nsB(), m_net->vethB(0), announcement);
    QVERIFY(thread.startAnnouncer());
    QTRY_COMPARE_WITH_TIMEOUT(source.deviceList().value().size(), 1u, 10000);
    const auto& server = std::get<ServerDeviceInfo>(source.deviceList().value().front());
    QCOMPARE(server.name, announcement.instanceName);
    // The outer parentheses stop the macro from splitting its arguments at the comma inside the
    // braces.
    QCOMPARE(server.endpoint, (Endpoint{QHostAddress(m_net->addressB(0)), 4100}));

    // quit() ends exec(), and run() then stops the announcer. Waiting ensures that this is done
    // before the loss is checked, and that the QThread is not destroyed while running.
    thread.quit();
    QVERIFY(thread.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(source.deviceList().value().empty(), 5000);
}

QTEST_MAIN(TestLaneServerE2e)
#include "test_lane_server_e2e.moc"
