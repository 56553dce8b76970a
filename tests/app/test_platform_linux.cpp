#include <QTest>

#ifdef Q_OS_WIN

// The free-desktop platform layer is not built on Windows.
class TestPlatformLinux : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notOnWindows() { QSKIP("The free-desktop platform layer is not built on Windows"); }
};
QTEST_MAIN(TestPlatformLinux)

#else

#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QDBusError>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "app/platform/platform_linux.h"

using namespace tavik;

// Stands in for the desktop's screen saver on a private bus.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // One entry for each Inhibit call, as "application: reason", so the size tells how often the
    // service was asked.
    QStringList calls;

public Q_SLOTS:
    // Exported over D-Bus under the slot's own name, with the argument and return types forming
    // its signature. Renaming the slot or changing a type would make it unreachable for the
    // caller.
    uint Inhibit(const QString& application, const QString& reason) {
        calls << application + QStringLiteral(": ") + reason;
        // onADesktopBus() expects this same number back from inhibitCookie().
        return 4711;
    }
};

// Stands in for the desktop's file manager on a private bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One inner list for each ShowItems call, holding the URIs of that call.
    QList<QStringList> shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        // The argument is unused but must stay, as it is part of the D-Bus signature.
        Q_UNUSED(startupId);
        shown << uris;
    }
};

// Receives what would go to the desktop's default handler for file URLs.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    // Called by its name, which initTestCase() passes as the text "open", so it must remain a slot
    // taking one QUrl.
    void open(const QUrl& url) { urls << url; }
};

class TestPlatformLinux : public QObject {
    Q_OBJECT

private:
    // Declared before the daemon and so destroyed after it: the configuration file and the socket
    // outlast the process using them.
    QTemporaryDir m_busDir;
    QProcess m_busDaemon;
    // Empty until startPrivateBus() has read it from the daemon's output.
    QString m_busAddress;
    // Stays registered as the file URL handler for the whole run; init() empties it before each
    // test.
    OpenedUrls m_opened;

    // A bus of our own, without service files, so nothing real is started on it.
    bool startPrivateBus() {
        const QString config = m_busDir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        // One socket, everything allowed.
        const QString text =
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC"
                " \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n"
                "  <type>session</type>\n"
                "  <listen>unix:path=%1</listen>\n"
                "  <auth>EXTERNAL</auth>\n"
                "  <policy context=\"default\">\n"
                "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n"
                "    <allow own=\"*\"/>\n"
                "  </policy>\n"
                "</busconfig>\n")
                .arg(m_busDir.filePath(QStringLiteral("bus")));
        file.write(text.toUtf8());
        // Closing flushes the text to disk, which must happen before the daemon reads it.
        file.close();
        // With --nofork the daemon stays the direct child of m_busDaemon, so cleanupTestCase() can
        // end it. With --print-address it writes the address to standard output, where it is read
        // below.
        m_busDaemon.start(QStringLiteral("dbus-daemon"),
                          {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                           QStringLiteral("--print-address")});
        // The second wait is for the printed address. Without it readLine() could run before there
        // is output and return nothing.
        if (!m_busDaemon.waitForStarted(5000) || !m_busDaemon.waitForReadyRead(5000)) {
            return false;
        }
        // readLine() keeps the line feed, which must not become part of the address.
        m_busAddress = QString::fromUtf8(m_busDaemon.readLine()).trimmed();
        return !m_busAddress.isEmpty();
    }

    // Turns a task without a result into one that tests can verify: true is reached only when
    // keepAwake() completes without throwing. The services must live until the wait is over.
    static QCoro::Task<bool> keepAwakeCompletes(PlatformServices& services) {
        co_await services.keepAwake();
        co_return true;
    }

private Q_SLOTS:
    void initTestCase() {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
    }

    void cleanupTestCase() {
        // The handler is registered for the whole process, so it is removed before m_opened goes
        // away.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // The daemon runs only if onADesktopBus() got as far as starting it. Waiting for its end
        // avoids destroying a QProcess that is still running.
        if (m_busDaemon.state() != QProcess::NotRunning) {
            m_busDaemon.terminate();
            m_busDaemon.waitForFinished(5000);
        }
    }

    void init() { m_opened.urls.clear(); }

    void documentsFolderAndSystemText() {
        const auto services = createPlatformServices();
        const QString documents = services->documentsFolder();
        QVERIFY(!documents.isEmpty());
        QVERIFY(QFileInfo(documents).isAbsolute());
        QCOMPARE(documents, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

        // Built from QSysInfo at run time, so the check holds on whichever distribution runs it.
        const QString expected = QStringLiteral("OS: ") + QSysInfo::productType() +
                                 QStringLiteral(" Version: ") + QSysInfo::prettyProductName() +
                                 QStringLiteral(" (TargetPlatform.linux)");
        QCOMPARE(services->systemText(), expected);
    }

    // Files are saved into the documents folder, made on a fresh account that has none, or
    // into the home folder where it cannot be made.
    void saveFolderOnAFreshAccount_data() {
        QTest::addColumn<QString>("documents");  // relative to the home; "-" for none named
        QTest::addColumn<QString>("inHome");     // a file or folder the home already holds
        QTest::addColumn<bool>("homeExists");
        QTest::addColumn<QString>("folder");  // relative to the home; "-" for none

        // The slash at the end of inHome makes the test create a folder; the same name without it,
        // two rows below, creates a file that blocks the place.
        QTest::newRow("there") << "Documents"
                               << "Documents/" << true << "Documents";
        QTest::newRow("missing: made") << "Documents"
                                       << "" << true << "Documents";
        QTest::newRow("a file in its place: the home") << "Documents"
                                                       << "Documents" << true << "";
        // Only the last folder of the path may be made. As Shares is missing too, the home is
        // expected and not a newly made Shares/Documents.
        QTest::newRow("its parent missing: the home") << "Shares/Documents"
                                                      << "" << true << "";
        QTest::newRow("none named: the home") << "-"
                                              << "" << true << "";
        // With neither a documents folder nor a home the result is an empty string.
        QTest::newRow("no home either") << "-"
                                        << "" << false << "-";
    }

    void saveFolderOnAFreshAccount() {
        QFETCH(QString, documents);
        QFETCH(QString, inHome);
        QFETCH(bool, homeExists);
        QFETCH(QString, folder);
        QTemporaryDir root;
        // Only a path so far; the folder exists once the next lines make it, which the row without
        // a home skips.
        const QDir home(root.filePath(QStringLiteral("home")));
        if (homeExists) {
            QVERIFY(QDir(root.path()).mkdir(QStringLiteral("home")));
        }
        if (inHome.endsWith(QLatin1Char('/'))) {
            QVERIFY(home.mkpath(inHome));
        } else if (!inHome.isEmpty()) {
            QFile file(home.filePath(inHome));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // The environment belongs to the whole process, so the guard puts HOME back on each way
        // out, including a failed check.
        const auto back = qScopeGuard([&] { qputenv("HOME", oldHome); });

        const QString named =
            documents == QLatin1String("-") ? QString() : home.filePath(documents);
        // An empty folder in the row means the home itself, and "-" means an empty result.
        // cleanPath() on both sides keeps a trailing slash from mattering.
        const QString expected =
            folder == QLatin1String("-") ? QString() : QDir::cleanPath(home.filePath(folder));
        QCOMPARE(QDir::cleanPath(saveFolder(named)), expected);
        if (!expected.isEmpty()) {
            // The returned folder must exist afterwards, so in the "missing: made" row naming it
            // without making it would fail.
            QVERIFY(QFileInfo(expected).isDir());
        }
    }

    void withoutASessionBus() {
        // main() removed every way to find a session bus.
        QVERIFY(!QDBusConnection::sessionBus().isConnected());
        const auto services = createPlatformServices();
        QVERIFY(QCoro::waitFor(keepAwakeCompletes(*services)));
        // The factory returns the general interface; the cookie is read through the Linux class,
        // so the cast also checks which type was made.
        auto* linux = dynamic_cast<LinuxPlatformServices*>(services.get());
        QVERIFY(linux != nullptr);
        QCOMPARE(linux->inhibitCookie(), std::nullopt);

        // Showing a file falls back to opening its folder.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tavik_et-2026-03-01_14-05-09.log"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        services->showInFileManager(path);
        // Compared at once: without a bus there is no reply to wait for, unlike the fallback on
        // the private bus, which is checked with a timeout.
        QCOMPARE(m_opened.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    }

    void onADesktopBus() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            QSKIP("dbus-daemon is not installed");
        }
        QVERIFY(startPrivateBus());
        // The desktop's side: the screen saver and the file manager.
        QDBusConnection desktop =
            QDBusConnection::connectToBus(m_busAddress, QStringLiteral("desktop"));
        QVERIFY2(desktop.isConnected(), qPrintable(desktop.lastError().message()));
        FakeScreenSaver screenSaver;
        FakeFileManager fileManager;
        // The objects are registered before their service names, so they can already be reached
        // when the name appears on the bus.
        QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                       &fileManager, QDBusConnection::ExportAllSlots));
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        LinuxPlatformServices services(
            QDBusConnection::connectToBus(m_busAddress, QStringLiteral("program")));

        // The inhibit is asked for once and its cookie kept.
        QVERIFY(QCoro::waitFor(keepAwakeCompletes(services)));
        QCOMPARE(services.inhibitCookie(), std::optional<quint32>(4711));
        QCOMPARE(screenSaver.calls, QStringList{"Tavik Et: Showing a shooting session"});
        // The cookie from the first call is still held, so this call must complete without a
        // second Inhibit.
        QVERIFY(QCoro::waitFor(keepAwakeCompletes(services)));
        QCOMPARE(screenSaver.calls.size(), 1);

        // An existing file is shown selected, by its URL.
        QTemporaryDir dir;
        // The space must arrive as %20, which shows that the file manager receives an encoded URL
        // and not a plain path.
        const QString path = dir.filePath(QStringLiteral("log with space.log"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        services.showInFileManager(path);
        QTRY_COMPARE(fileManager.shown.size(), 1);
        QCOMPARE(fileManager.shown.front(),
                 QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
        QVERIFY(fileManager.shown.front().front().contains(QStringLiteral("%20")));
        QVERIFY(m_opened.urls.isEmpty());

        // A path that does not exist is opened as it is.
        const QString missing = dir.filePath(QStringLiteral("gone.log"));
        services.showInFileManager(missing);
        // Checked without waiting: for a missing file the path itself is opened before the call
        // returns.
        QCOMPARE(m_opened.urls, QList<QUrl>{QUrl::fromLocalFile(missing)});
        m_opened.urls.clear();

        // Without a file manager on the bus its folder is opened instead.
        QVERIFY(desktop.unregisterService(QStringLiteral("org.freedesktop.FileManager1")));
        services.showInFileManager(path);
        // The opening may come only after the bus has reported the missing service, hence the
        // wait. The list of shown items must not grow meanwhile.
        QTRY_COMPARE(m_opened.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
        QCOMPARE(fileManager.shown.size(), 1);

        // Without a screen saver on the bus keep-awake completes and keeps nothing.
        QVERIFY(desktop.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver")));
        // A new object is needed, because the first one holds a cookie and would not ask again.
        LinuxPlatformServices second(
            QDBusConnection::connectToBus(m_busAddress, QStringLiteral("second")));
        QVERIFY(QCoro::waitFor(keepAwakeCompletes(second)));
        QCOMPARE(second.inhibitCookie(), std::nullopt);
        QCOMPARE(screenSaver.calls.size(), 1);

        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }
};

// Written out instead of using QTEST_MAIN, since the environment must be changed before the
// application object exists.
int main(int argc, char** argv) {
    // No desktop: nothing in the environment may lead to a session bus.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // D-Bus can also find or launch a session bus through the X display, so removing the address
    // alone is not enough.
    qunsetenv("DISPLAY");
    // A usual place for the session bus socket is a file named bus in the runtime folder; this
    // empty one has none. It is declared before the application and so outlives it.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QGuiApplication app(argc, argv);
    TestPlatformLinux test;
    return QTest::qExec(&test, argc, argv);
}

#endif

#include "test_platform_linux.moc"
