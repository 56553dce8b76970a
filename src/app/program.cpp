#include "app/program.h"

#include <qcoro/qcorotask.h>
#include <QGuiApplication>
#include <QQuickWindow>

#include "app/app_root.h"
#include "app/startup_failure.h"
#include "core/logging.h"

namespace tavik {

namespace {

// Ends the program after the window's first frame where ProgramOptions or the environment
// (TAVIK_EXIT_AFTER_FIRST_FRAME=1, read here so that every program showing the window takes
// it) ask for it. Otherwise nothing changes.
void endAfterFirstFrameIfAsked(QQuickWindow* window, const ProgramOptions& program) {
    if (!program.exitAfterFirstFrame &&
        qEnvironmentVariableIntValue("TAVIK_EXIT_AFTER_FIRST_FRAME") != 1) {
        return;
    }
    QObject::connect(
        window, &QQuickWindow::frameSwapped, QCoreApplication::instance(),
        [] { QCoreApplication::quit(); }, Qt::SingleShotConnection);
}

int showStartupFailure(const QString& error, const ProgramOptions& program) {
    qCCritical(lcApp).noquote() << "Tavik Et could not start:" << error;
    StartupFailureWindow failure(error);
    if (!failure.window()) {
        return 1;
    }
    endAfterFirstFrameIfAsked(failure.window(), program);
    failure.window()->show();
    QGuiApplication::exec();
    return 1;
}

// Start-up's failure text, or empty when it succeeded. The failure is caught inside the task:
// waitFor does not pass one on.
QCoro::Task<QString> startUpExplained(ServiceRegistry& registry, StartupOptions options) {
    try {
        co_await startUp(registry, options);
    } catch (const std::exception& error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}

}  // namespace

int runProgram(ServiceRegistry& registry, const StartupOptions& options,
               const ProgramOptions& program) {
    const QString failure = QCoro::waitFor(startUpExplained(registry, options));
    if (!failure.isEmpty()) {
        return showStartupFailure(failure, program);
    }
    std::unique_ptr<AppRoot> root;
    try {
        root = std::make_unique<AppRoot>(registry);
    } catch (const std::exception& error) {
        return showStartupFailure(QString::fromUtf8(error.what()), program);
    }
    endAfterFirstFrameIfAsked(root->window(), program);
    root->showPlaced();
    return QGuiApplication::exec();
}

}  // namespace tavik
