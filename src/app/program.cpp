#include "app/program.h"

#include <qcoro/qcorotask.h>
#include <QGuiApplication>
#include <QQuickWindow>

#include "app/app_root.h"
#include "app/startup_failure.h"
#include "core/logging.h"

namespace tavik {

namespace {

// For checking an installed program where nobody closes the window: with
// TAVIK_EXIT_AFTER_FIRST_FRAME=1 the program ends once its window has drawn its first frame,
// with the exit code it has when that window is closed. Unset, nothing changes.
void endAfterFirstFrameIfAsked(QQuickWindow* window) {
    if (qEnvironmentVariableIntValue("TAVIK_EXIT_AFTER_FIRST_FRAME") != 1) {
        return;
    }
    QObject::connect(
        window, &QQuickWindow::frameSwapped, QCoreApplication::instance(),
        [] { QCoreApplication::quit(); }, Qt::SingleShotConnection);
}

int showStartupFailure(const QString& error) {
    qCCritical(lcApp).noquote() << "Tavik Et could not start:" << error;
    StartupFailureWindow failure(error);
    if (!failure.window()) {
        return 1;
    }
    endAfterFirstFrameIfAsked(failure.window());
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

int runProgram(ServiceRegistry& registry, const StartupOptions& options) {
    const QString failure = QCoro::waitFor(startUpExplained(registry, options));
    if (!failure.isEmpty()) {
        return showStartupFailure(failure);
    }
    std::unique_ptr<AppRoot> root;
    try {
        root = std::make_unique<AppRoot>(registry);
    } catch (const std::exception& error) {
        return showStartupFailure(QString::fromUtf8(error.what()));
    }
    endAfterFirstFrameIfAsked(root->window());
    root->showPlaced();
    return QGuiApplication::exec();
}

}  // namespace tavik
