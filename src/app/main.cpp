#include <qcoro/qcorotask.h>
#include <QGuiApplication>
#include <QTextStream>

#include "app/startup.h"
#include "core/failures.h"

namespace {

QCoro::Task<int> run() {
    auto& registry = tavik::ServiceRegistry::instance();
    QTextStream out(stdout);
    QTextStream err(stderr);
    // A named value, not a temporary inside the co_await: GCC 12 destroys such temporaries of
    // a coroutine twice.
    const tavik::StartupOptions options;
    try {
        co_await tavik::startUp(registry, options);
    } catch (const std::exception& failure) {
        err << "Tavik Et could not start: " << QString::fromUtf8(failure.what()) << Qt::endl;
        co_return 1;
    }
    out << "Tavik Et started" << Qt::endl;
    for (const auto& line : tavik::describeServices(registry)) {
        out << line << Qt::endl;
    }
    co_return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tavik Et"));
    // Until the window exists the program reports what start-up loaded and ends.
    const int code = QCoro::waitFor(run());
    // The services go while Qt is still there, not among the static objects at exit.
    tavik::ServiceRegistry::instance().clear();
    return code;
}
