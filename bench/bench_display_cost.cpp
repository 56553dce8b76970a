// What the window costs while a range runs all day (1280 × 800):
// - waiting for a target that is switched off: the program holds a stored target that does
//   not answer, so it looks it up again and again and the device tab says so. One iteration
//   watches the program for 54 s, four whole breaths of the device tab; the counters are the
//   frames drawn per second and the processor time of the whole process as a share of one core
//   (target: under 1 %);
// - a shot: a match comes in at a shot a second, and each shot's frames and processor time
//   are counted until the next one (counters: frames and milliseconds of processor time per
//   shot).
// Meanwhile the event loop runs as the program's does, asleep until something happens.
//
// The window is drawn the way the environment asks: run plainly, it is offscreen with the
// software scene graph; run under an X server (for instance `xvfb-run -s "-screen 0 1920x1080x24"
// bench_display_cost` with QT_QPA_PLATFORM=xcb) it is drawn through OpenGL, which on a machine
// without a graphics card is Mesa's software rasteriser.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QQuickWindow>
#include <QTest>
#include <ctime>

#include "bench_window.h"
#include "devices/device_manager.h"
#include "discovery/device_info.h"
#include "session/session_holder.h"
#include "settings/preference_keys.h"
#include "ui/holder_providers.h"

namespace {

using namespace tavik;
using bench::BenchWindow;
using bench::groupShot;
using bench::runEventLoopFor;

// Processor time of the whole process (every thread), in seconds.
double processSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void BM_WaitingForAMissingTarget(benchmark::State& state) {
    // A target that was picked once and is switched off today: nothing listens there.
    BenchWindow w([](PreferencesStore& store) {
        IpDeviceInfo target;
        target.vendor = 0x1224;
        target.product = kProductEt;
        target.serialNumber = QStringLiteral("0011AABBCCDDEEFF");
        target.host = QHostAddress(QHostAddress::LocalHost);
        target.clientIpAddr = target.host;
        target.port = 1;
        QCoro::waitFor(store.setString(PreferenceKeys::lastDevice, deviceInfoToJsonText(target)));
    });
    {
        QQuickWindow* window = w.window();
        auto& registry = w.registry;
        if (!w.exposed()) {
            state.SkipWithError("the window was not exposed");
            return;
        }
        if (!QTest::qWaitFor([&] { return registry.get<DeviceManager>().isLookingUp(); }, 5000)) {
            state.SkipWithError("the stored target is not looked up");
            return;
        }
        int frames = 0;
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; });
        // What start-up draws is over.
        QTest::qWait(2000);

        for (auto _ : state) {
            frames = 0;
            const double cpuBefore = processSeconds();
            QElapsedTimer clock;
            clock.start();
            runEventLoopFor(54000);
            const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            const double cpu = processSeconds() - cpuBefore;
            state.SetIterationTime(seconds);
            state.counters["frames_per_s"] = frames / seconds;
            state.counters["cpu_percent_of_core"] = 100.0 * cpu / seconds;
            state.counters["still_looking"] = registry.get<DeviceManager>().isLookingUp() ? 1 : 0;
        }
    }
}
BENCHMARK(BM_WaitingForAMissingTarget)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_FramesPerShot(benchmark::State& state) {
    BenchWindow w;
    {
        QQuickWindow* window = w.window();
        auto& registry = w.registry;
        if (!w.exposed()) {
            state.SkipWithError("the window was not exposed");
            return;
        }
        auto& shots = registry.get<DeviceManager>().shotEvents();
        auto& session = provideSessionHolder(registry);
        if (!QTest::qWaitFor([&] { return session.state().hasSession(); }, 5000)) {
            state.SkipWithError("no session");
            return;
        }
        // Sighting shots, then a match under way.
        int fired = 0;
        for (; fired < 5; ++fired) {
            shots.emit(AnyShotEvent{groupShot(fired)});
        }
        session.add(StartMatch{});
        if (!QTest::qWaitFor([&] { return session.state().session->isMatch; }, 5000)) {
            state.SkipWithError("the match did not start");
            return;
        }
        for (; fired < 20; ++fired) {
            shots.emit(AnyShotEvent{groupShot(fired)});
        }
        int frames = 0;
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; });
        QTest::qWait(2000);

        const int measured = 20;
        for (auto _ : state) {
            frames = 0;
            const double cpuBefore = processSeconds();
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < measured; ++i) {
                shots.emit(AnyShotEvent{groupShot(fired++)});
                runEventLoopFor(1000);
            }
            const double cpu = processSeconds() - cpuBefore;
            state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
            state.counters["frames_per_shot"] = static_cast<double>(frames) / measured;
            state.counters["cpu_ms_per_shot"] = 1000.0 * cpu / measured;
        }
    }
}
BENCHMARK(BM_FramesPerShot)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    return tavik::bench::runWindowBenchmarks(argc, argv);
}
