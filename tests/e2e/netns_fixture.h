#pragma once

// Two network namespaces joined by veth pairs, made for one test run. The test
// thread moves into namespace "a" (where the program side runs); peers are
// started in namespace "b". Everything the program sends stays on the veth
// pairs. The namespaces are deleted when the fixture goes, also after a failure.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace tavik::e2e {

inline bool runQuiet(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (output) {
        *output = QString::fromLocal8Bit(p.readAll());
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Why namespace tests cannot run here, or an empty text when they can.
inline QString netnsUnavailableReason() {
    if (::geteuid() != 0) {
        return QStringLiteral("network namespace tests need root");
    }
    QString out;
    if (!runQuiet(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")}, &out)) {
        return QStringLiteral("\"ip netns\" is not available: ") + out.trimmed();
    }
    return {};
}

// Skips (or, on CI, fails) the current test when namespaces cannot be made.
#define TAVIK_REQUIRE_NETNS()                                                   \
    do {                                                                        \
        const QString reason = tavik::e2e::netnsUnavailableReason();            \
        if (!reason.isEmpty()) {                                                \
            if (qEnvironmentVariable("CI") == QLatin1String("true")) {          \
                QFAIL(qPrintable(QStringLiteral("must run on CI: ") + reason)); \
            }                                                                   \
            QSKIP(qPrintable(reason));                                          \
        }                                                                       \
    } while (false)

inline ino_t namespaceInode(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 ? st.st_ino : 0;
}

class NetnsPair {
public:
    // `tag` keeps the names of different test programs apart; `pairs` veth pairs
    // are made, pair i on subnet 10.<x>.<y+i>.0/24 with .1 in "a" and .2 in "b".
    NetnsPair(const QString& tag, int pairs) : m_pairs(pairs) {
        const qint64 pid = QCoreApplication::applicationPid();
        m_prefix = QStringLiteral("tvk-e2e-%1-%2").arg(tag).arg(pid);
        m_a = m_prefix + QStringLiteral("-a");
        m_b = m_prefix + QStringLiteral("-b");
        // Unique per run: derived from the process id, away from common ranges.
        m_x = 100 + int(pid % 100);
        m_y = int((pid / 100) % 200) + tag.size() * 7 % 50;
    }
    ~NetnsPair() { destroy(); }
    NetnsPair(const NetnsPair&) = delete;
    NetnsPair& operator=(const NetnsPair&) = delete;

    [[nodiscard]] QString nsA() const { return m_a; }
    [[nodiscard]] QString nsB() const { return m_b; }
    [[nodiscard]] QString vethA(int i) const {
        return QStringLiteral("tv%1a%2").arg(shortId()).arg(i);
    }
    [[nodiscard]] QString vethB(int i) const {
        return QStringLiteral("tv%1b%2").arg(shortId()).arg(i);
    }
    [[nodiscard]] QString addressA(int i) const { return subnet(i) + QStringLiteral(".1"); }
    [[nodiscard]] QString addressB(int i) const { return subnet(i) + QStringLiteral(".2"); }

    // Builds both namespaces and the veth pairs; false (with `error`) on failure.
    bool create(QString* error) {
        removeLeftovers();
        QStringList steps;
        steps << QStringLiteral("netns add %1").arg(m_a) << QStringLiteral("netns add %1").arg(m_b);
        m_created = true;
        for (int i = 0; i < m_pairs; ++i) {
            steps << QStringLiteral("link add %1 type veth peer name %2").arg(vethA(i), vethB(i))
                  << QStringLiteral("link set %1 netns %2").arg(vethA(i), m_a)
                  << QStringLiteral("link set %1 netns %2").arg(vethB(i), m_b)
                  << QStringLiteral("-n %1 addr add %2/24 brd + dev %3")
                         .arg(m_a, addressA(i), vethA(i))
                  << QStringLiteral("-n %1 addr add %2/24 brd + dev %3")
                         .arg(m_b, addressB(i), vethB(i));
            for (const auto& [ns, dev] : {std::pair{m_a, vethA(i)}, std::pair{m_b, vethB(i)}}) {
                steps << QStringLiteral("-n %1 link set %2 up").arg(ns, dev)
                      << QStringLiteral("-n %1 link set %2 multicast on").arg(ns, dev);
            }
        }
        steps << QStringLiteral("-n %1 link set lo up").arg(m_a)
              << QStringLiteral("-n %1 link set lo up").arg(m_b);
        for (const QString& step : steps) {
            QString out;
            if (!runQuiet(QStringLiteral("ip"), step.split(u' '), &out)) {
                *error = QStringLiteral("ip ") + step + QStringLiteral(": ") + out.trimmed();
                return false;
            }
        }
        return true;
    }

    // Moves the calling thread into namespace "a"; sockets it makes afterwards live there.
    bool enterA(QString* error) {
        m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const QByteArray path = QStringLiteral("/run/netns/%1").arg(m_a).toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        const ino_t before = namespaceInode("/proc/thread-self/ns/net");
        const bool ok = m_home >= 0 && fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        // Only go on when the move is certain: the program side must never run
        // on the machine's own interfaces.
        if (!ok || namespaceInode("/proc/thread-self/ns/net") == before) {
            *error = QStringLiteral("cannot enter namespace %1").arg(m_a);
            return false;
        }
        return true;
    }

    // The interfaces of namespace "a" that belong to this fixture.
    [[nodiscard]] QList<QNetworkInterface> interfacesA() const {
        QList<QNetworkInterface> result;
        for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
            if (iface.name().startsWith(QStringLiteral("tv%1a").arg(shortId()))) {
                result.append(iface);
            }
        }
        return result;
    }

    // A process in namespace "b".
    [[nodiscard]] QProcess* startInB(const QString& program, const QStringList& args) {
        auto* process = new QProcess();
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral("ip"), QStringList{"netns", "exec", m_b, program} + args);
        m_processes.append(process);
        return process;
    }

    // Ends a process started in "b" with SIGTERM (SIGKILL if it does not go).
    static void stop(QProcess* p) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
    }

    void stopProcesses() {
        for (QProcess* p : std::as_const(m_processes)) {
            stop(p);
            delete p;
        }
        m_processes.clear();
    }

    void destroy() {
        stopProcesses();
        if (m_home >= 0) {
            ::setns(m_home, CLONE_NEWNET);
            ::close(m_home);
            m_home = -1;
        }
        if (m_created) {
            runQuiet(QStringLiteral("ip"), {"netns", "del", m_a});
            runQuiet(QStringLiteral("ip"), {"netns", "del", m_b});
            m_created = false;
        }
    }

private:
    [[nodiscard]] QString shortId() const {
        return QString::number(QCoreApplication::applicationPid() % 1000000);
    }
    [[nodiscard]] QString subnet(int i) const {
        return QStringLiteral("10.%1.%2").arg(m_x).arg((m_y + i) % 250);
    }
    // Namespaces of earlier runs of this test that died without cleaning up.
    void removeLeftovers() {
        QString out;
        runQuiet(QStringLiteral("ip"), {"netns", "list"}, &out);
        static const QRegularExpression name(QStringLiteral("^(tvk-e2e-[a-z]+-(\\d+)-[ab])\\b"),
                                             QRegularExpression::MultilineOption);
        auto it = name.globalMatch(out);
        while (it.hasNext()) {
            const auto match = it.next();
            const qint64 pid = match.captured(2).toLongLong();
            if (pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) != 0) {
                runQuiet(QStringLiteral("ip"), {"netns", "del", match.captured(1)});
            }
        }
    }

    int m_pairs;
    QString m_prefix;
    QString m_a;
    QString m_b;
    int m_x = 0;
    int m_y = 0;
    bool m_created = false;
    int m_home = -1;
    QList<QProcess*> m_processes;
};

}  // namespace tavik::e2e
