// The program's command line, run as a user runs tavik-et: in a home of its own, with every
// folder it could write to inside that home. --help, --version and wrong arguments are answered
// before the application object exists: run with a display platform that cannot load, the
// program would abort if it made one, so a clean exit shows that no window was opened.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "core/app_diagnostics.h"

namespace {

using Environment = QList<QPair<QString, QString>>;

struct Run {
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
    // Every file the program left in its home, relative to it.
    QStringList written;
};

// Runs the program with a home of its own, on the given Qt platform, with the given additions
// to the environment.
Run runProgram(const QStringList& arguments, const QString& platform,
               const Environment& extra = {}) {
    const QString program = qEnvironmentVariable("TAVIK_PROGRAM");
    if (program.isEmpty() || !QFile::exists(program)) {
        qFatal("TAVIK_PROGRAM does not name the built program: \"%s\"", qPrintable(program));
    }
    QTemporaryDir home;
    const QDir dir(home.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "TAVIK_EXIT_AFTER_FIRST_FRAME"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       dir.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"),
                       dir.filePath(QStringLiteral(".local/state")));
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // No session bus: the program reaches none outside its home.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    for (const auto& [name, value] : extra) {
        environment.insert(name, value);
    }

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run run;
    if (!process.waitForStarted() || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitStatus = process.exitStatus();
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        run.written << dir.relativeFilePath(files.next());
    }
    return run;
}

// A platform plugin that does not exist: Qt aborts the program when it makes its application
// object with it.
const QString kNoPlatform = QStringLiteral("tavik-no-such-platform");

// The program's own options, as --help names them.
const QStringList kOptions{QStringLiteral("-h, --help"), QStringLiteral("-v, --version"),
                           QStringLiteral("--exit-after-first-frame")};

const QString kUsage = QStringLiteral("Usage: tavik-et [options]\n");

}  // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersWithoutAWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // What standard output, or for a refusal standard error, begins with.
        QTest::addColumn<QString>("answer");
        const QString version = QStringLiteral("tavik-et ") +
                                tavik::AppDiagnostics::chooseVersionText(
                                    QStringLiteral(TAVIK_VERSION), QStringLiteral(TAVIK_BUILD_ID)) +
                                QLatin1Char('\n');
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0 << version;
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << 0 << version;
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << kUsage;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << kUsage;
        QTest::newRow("--help among Qt's options")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                           QStringLiteral("--help")}
            << 0 << kUsage;
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--no-such-option")} << 2
            << QStringLiteral("tavik-et: Unknown option 'no-such-option'.\n\n") + kUsage;
        QTest::newRow("unknown option after --version")
            << QStringList{QStringLiteral("--version"), QStringLiteral("--no-such-option")} << 2
            << QStringLiteral("tavik-et: Unknown option 'no-such-option'.\n\n") + kUsage;
        QTest::newRow("argument") << QStringList{QStringLiteral("session.jsonl")} << 2
                                  << QStringLiteral(
                                         "tavik-et: Unexpected argument 'session.jsonl'.\n\n") +
                                         kUsage;
        QTest::newRow("Qt option without its value")
            << QStringList{QStringLiteral("-platform")} << 2
            << QStringLiteral("tavik-et: Missing value after '-platform'.\n\n") + kUsage;
    }

    void answersWithoutAWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, answer);

        const Run run = runProgram(arguments, kNoPlatform);

        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, exitCode);
        const QString& printed = exitCode == 0 ? run.out : run.err;
        const QString& other = exitCode == 0 ? run.err : run.out;
        QVERIFY2(printed.startsWith(answer), qPrintable(printed));
        QVERIFY2(other.isEmpty(), qPrintable(other));
        if (answer.endsWith(kUsage)) {
            for (const QString& option : kOptions) {
                QVERIFY2(printed.contains(QStringLiteral("\n  ") + option + QLatin1Char(' ')),
                         qPrintable(option + QStringLiteral(" is not in:\n") + printed));
            }
        } else {
            QCOMPARE(printed, answer);
        }
        QVERIFY2(run.written.isEmpty(), qPrintable(run.written.join(QLatin1Char(' '))));
    }

    // The other side: with a platform it can load, the program opens its window, and what asks
    // for it ends the program after the first frame. A first start writes its preferences into
    // the home the runs above are given: where they would have shown up.
    void opensTheWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<Environment>("environment");
        const QStringList exitAfterFirstFrame{QStringLiteral("--exit-after-first-frame")};
        QTest::newRow("--exit-after-first-frame")
            << exitAfterFirstFrame << QStringLiteral("offscreen") << Environment{};
        QTest::newRow("TAVIK_EXIT_AFTER_FIRST_FRAME=1")
            << QStringList{} << QStringLiteral("offscreen")
            << Environment{{QStringLiteral("TAVIK_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1")}};
        // -platform reaches Qt: it overrides the platform that cannot load.
        QTest::newRow("-platform passed on to Qt")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} +
                   exitAfterFirstFrame
            << kNoPlatform << Environment{};
    }

    void opensTheWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(Environment, environment);

        const Run run = runProgram(arguments, platform, environment);

        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
        QVERIFY2(run.written.contains(QStringLiteral(".config/Tavik/Tavik Et.conf")),
                 qPrintable(run.written.join(QLatin1Char(' '))));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
