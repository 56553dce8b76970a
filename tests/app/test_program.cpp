// The whole program once the application exists, ended after its first frame as an installed
// program's check runs it (--exit-after-first-frame): with the exit code the program has when
// its window is closed.
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/program.h"

using namespace tavik;

class TestProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endsAfterTheFirstFrame_data() {
        QTest::addColumn<bool>("catalogueExists");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("main window") << true << 0;
        QTest::newRow("start-up failure window") << false << 1;
    }

    void endsAfterTheFirstFrame() {
        QFETCH(bool, catalogueExists);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        StartupOptions options = quietStartupOptions(dir.filePath(QStringLiteral("prefs.ini")));
        if (!catalogueExists) {
            options.cataloguePath = dir.filePath(QStringLiteral("missing-targets.json"));
        }
        // Should the program not end by itself, its windows are closed, which ends it too.
        bool closedByTest = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, this, [&closedByTest] {
            closedByTest = true;
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                window->close();
            }
        });
        watchdog.start(60000);

        ServiceRegistry registry;
        const int code = runProgram(registry, options, ProgramOptions{.exitAfterFirstFrame = true});
        registry.clear();

        QVERIFY(!closedByTest);
        QCOMPARE(code, exitCode);
    }
};

QTEST_MAIN(TestProgram)
#include "test_program.moc"
