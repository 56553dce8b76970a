// Shot to pixels: from the publication of a session state with one more shot to the next frame
// of the window, which holds a session of 100, 1 000 or 10 000 shots (software rasteriser,
// offscreen, 1280 × 800). The shots come in through the device manager's shot stream, as a
// device's shots do. One iteration is one shot; the counters are the median and the 99th
// percentile in milliseconds (target: p99 under 16 ms, one frame at 60 Hz), the medians of the
// two halves of that time (from the shot to the frame's start, and the frame's own work from
// synchronising the scene to the swap) and, on Linux, the process's resident memory once the
// session is in. Two kinds of session: a match (20 sighting
// shots, then match series of the face's 10 shots) and the worst case of 1 000 sighting shots,
// all in one series that the face and its small target draw whole.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "bench_window.h"
#include "devices/device_manager.h"
#include "session/session_holder.h"
#include "ui/holder_providers.h"

namespace {

using namespace tavik;

// The process's resident memory in MiB, or 0 where it cannot be read. Memory a benchmark
// before frees is not always given back: compare sessions of different sizes in runs of their
// own (--benchmark_filter).
double residentMiB() {
#ifdef __linux__
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
    }
#endif
    return 0.0;
}

// The value below which `percent` per cent of the samples lie (sorted in place).
double percentile(std::vector<double>& samples, std::size_t percent) {
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * percent / 100)];
}

void BM_ShotToFrame(benchmark::State& state) {
    const bool match = state.range(0) != 0;
    const int sessionShots = static_cast<int>(state.range(1));
    bench::BenchWindow w;
    {
        QQuickWindow* window = w.window();
        auto& registry = w.registry;
        if (!w.exposed()) {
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
        for (; fired < sessionShots; ++fired) {
            if (match && fired == 20) {
                session.add(StartMatch{});
                if (!QTest::qWaitFor([&] { return session.state().session->isMatch; }, 5000)) {
                    state.SkipWithError("the match did not start");
                    return;
                }
            }
            shots.emit(AnyShotEvent{bench::groupShot(fired)});
            // Items the window replaces per shot go at the next turn of the event loop, which
            // this loop does not return to: let them go, as a range's pace of shots would.
            if (fired % 50 == 49) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        // Settle: the window shows the 1 000 shots.
        QSignalSpy settled(window, &QQuickWindow::frameSwapped);
        settled.wait(5000);
        QTest::qWait(500);
        const double residentAfterSession = residentMiB();

        std::vector<double> samples;
        std::vector<double> waits;
        std::vector<double> frames;
        qint64 frameStartNs = 0;
        QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [&] {
                if (frameStartNs == 0) {
                    frameStartNs = clock.nsecsElapsed();
                }
            },
            Qt::DirectConnection);
        for (auto _ : state) {
            QSignalSpy frame(window, &QQuickWindow::frameSwapped);
            frameStartNs = 0;
            publishedNs = 0;
            shots.emit(AnyShotEvent{bench::groupShot(fired++)});
            if (publishedNs == 0 || !frame.wait(2000)) {
                state.SkipWithError("no frame after the shot");
                break;
            }
            const qint64 frameNs = clock.nsecsElapsed();
            const double ms = static_cast<double>(frameNs - publishedNs) / 1e6;
            samples.push_back(ms);
            waits.push_back(static_cast<double>(frameStartNs - publishedNs) / 1e6);
            frames.push_back(static_cast<double>(frameNs - frameStartNs) / 1e6);
            state.SetIterationTime(ms / 1000.0);
        }
        if (!samples.empty()) {
            state.counters["median_ms"] = percentile(samples, 50);
            state.counters["p99_ms"] = percentile(samples, 99);
            state.counters["wait_median_ms"] = percentile(waits, 50);
            state.counters["frame_median_ms"] = percentile(frames, 50);
            state.counters["shots"] = fired;
            state.counters["resident_MiB"] = residentAfterSession;
        }
    }
}
BENCHMARK(BM_ShotToFrame)
    ->ArgNames({"match", "shots"})
    ->Args({1, 100})
    ->Args({1, 1000})
    ->Args({1, 10000})
    ->Args({0, 1000})
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tavik::bench::runWindowBenchmarks(argc, argv);
}
