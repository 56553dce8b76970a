// Shot to pixels: from the publication of a session state with one more shot to the next frame
// of the window, which holds a session of 1 000 shots (software rasteriser, offscreen, 1280 ×
// 800). The shots come in through the device manager's shot stream, as a device's shots do.
// One iteration is one shot; the counters are the median and the 99th percentile in
// milliseconds (target: p99 under 16 ms, one frame at 60 Hz). Two sessions: a match (20
// sighting shots, then match series of the face's 10 shots) and the worst case of 1 000
// sighting shots, all in one series that the face and its small target draw whole.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <qcoro/qcorotask.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/app_root.h"
#include "app/startup.h"
#include "core/service_registry.h"
#include "devices/device_manager.h"
#include "session/session_holder.h"
#include "ui/holder_providers.h"

namespace {

using namespace tavik;

// A shot of a group around the centre, the same for every run.
ShotEvent shotNumber(int i) {
    const double angle = i * 2.39996;
    const double r = 12.0 * std::sqrt((i % 97 + 0.5) / 97.0);
    return ShotEvent{r * std::cos(angle), r * std::sin(angle), 1000 + i};
}

void BM_ShotToFrame(benchmark::State& state) {
    const bool match = state.range(0) != 0;
    QTemporaryDir home;
    const StartupOptions options = quietStartupOptions(home.filePath(QStringLiteral("prefs.ini")));
    ServiceRegistry registry;
    QCoro::waitFor(startUp(registry, options));
    {
        AppRoot root(registry);
        QQuickWindow* window = root.window();
        window->resize(1280, 800);
        window->show();
        if (!QTest::qWaitForWindowExposed(window)) {
            state.SkipWithError("the window was not exposed");
            return;
        }
        auto& shots = registry.get<DeviceManager>().shotEvents();
        auto& session = provideSessionHolder(registry);
        QElapsedTimer clock;
        clock.start();
        qint64 publishedNs = 0;
        auto published =
            session.listen([&](const SessionHolderState&) { publishedNs = clock.nsecsElapsed(); });
        if (!QTest::qWaitFor([&] { return session.state().hasSession(); }, 5000)) {
            state.SkipWithError("no session");
            return;
        }
        int fired = 0;
        for (; fired < 1000; ++fired) {
            if (match && fired == 20) {
                session.add(StartMatch{});
                if (!QTest::qWaitFor([&] { return session.state().session->isMatch; }, 5000)) {
                    state.SkipWithError("the match did not start");
                    return;
                }
            }
            shots.emit(AnyShotEvent{shotNumber(fired)});
        }
        // Settle: the window shows the 1 000 shots.
        QSignalSpy settled(window, &QQuickWindow::frameSwapped);
        settled.wait(5000);
        QTest::qWait(500);

        std::vector<double> samples;
        for (auto _ : state) {
            QSignalSpy frame(window, &QQuickWindow::frameSwapped);
            publishedNs = 0;
            shots.emit(AnyShotEvent{shotNumber(fired++)});
            if (publishedNs == 0 || !frame.wait(2000)) {
                state.SkipWithError("no frame after the shot");
                break;
            }
            const qint64 frameNs = clock.nsecsElapsed();
            const double ms = static_cast<double>(frameNs - publishedNs) / 1e6;
            samples.push_back(ms);
            state.SetIterationTime(ms / 1000.0);
        }
        if (!samples.empty()) {
            std::sort(samples.begin(), samples.end());
            state.counters["median_ms"] = samples[samples.size() / 2];
            state.counters["p99_ms"] =
                samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
            state.counters["shots"] = fired;
        }
    }
    registry.clear();
}
BENCHMARK(BM_ShotToFrame)
    ->ArgName("match")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    return tavik::bench::runBenchmarks(argc, argv);
}
