#pragma once
// The program's window for the window benchmarks: started quietly (no network) with its
// preferences in a folder of its own, shown at 1280 × 800, and the shots of a group around
// the centre that the benchmarks feed it.

#include <qcoro/qcorotask.h>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>

#include "app/app_root.h"
#include "app/startup.h"
#include "bench_main.h"
#include "core/service_registry.h"
#include "settings/preferences_store.h"
#include "targets/shot_event.h"

namespace tavik::bench {

class BenchWindow {
public:
    // Preferences written before start-up reads them, as an earlier run would have left them.
    using Seed = std::function<void(PreferencesStore&)>;

    explicit BenchWindow(const Seed& seed = {}) {
        const QString prefs = m_home.filePath(QStringLiteral("prefs.ini"));
        if (seed) {
            PreferencesStore store(prefs);
            seed(store);
        }
        const StartupOptions options = quietStartupOptions(prefs);
        QCoro::waitFor(startUp(registry, options));
        m_root = std::make_unique<AppRoot>(registry);
        window()->resize(1280, 800);
        window()->show();
        m_exposed = QTest::qWaitForWindowExposed(window());
    }

    ~BenchWindow() {
        m_root.reset();
        registry.clear();
    }

    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    [[nodiscard]] QQuickWindow* window() const { return m_root->window(); }
    [[nodiscard]] AppRoot& root() const { return *m_root; }
    [[nodiscard]] bool exposed() const { return m_exposed; }

    ServiceRegistry registry;

private:
    QTemporaryDir m_home;
    std::unique_ptr<AppRoot> m_root;
    bool m_exposed = false;
};

// Shot number i of a group around the centre, the same for every run.
inline ShotEvent groupShot(int i) {
    const double angle = i * 2.39996;
    const double r = 12.0 * std::sqrt((i % 97 + 0.5) / 97.0);
    return ShotEvent{r * std::cos(angle), r * std::sin(angle), 1000 + i};
}

// Runs the event loop for `ms` as the program runs it, asleep until something happens.
// QTest::qWait wakes every 10 ms to look, which a measurement of the process's processor time
// would count as the program's.
inline void runEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the window benchmarks: offscreen with the software scene graph unless the environment
// names a platform (an X server, for the figures through OpenGL).
inline int runWindowBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}

}  // namespace tavik::bench
