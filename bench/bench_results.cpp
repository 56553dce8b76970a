// The result figures and the session journal.
//
// BM_ExtremeSpread: the largest distance in a group of 10, 1 000 and 100 000 holes (convex
// hull and rotating calipers, O(n log n)).
//
// BM_HolderShotLatency/journal:0 and /journal:1: a shot from the simulated target's send to the
// moment the session holder's last observer has it, on loopback, as bench_shot_latency sets it
// up, with the holder between the controller and the observers; once without a journal and
// once with the recorder following the holder ahead of the measuring observer, its writer
// syncing every line to the disk on its own thread. Counters: median, 99th percentile, largest
// latency in microseconds.
//
// BM_RecorderHandOff: what the recorder adds to the holder's publication of one shot: compare
// the two states and queue the line (the writer's thread does the rest).
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "target_thread.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "core/app_diagnostics.h"
#include "devices/device_manager.h"
#include "discovery/discovery_aggregator.h"
#include "results/group_figures.h"
#include "results/journal_writer.h"
#include "results/session_recorder.h"
#include "session/session_controller.h"
#include "session/session_holder.h"
#include "session/session_model.h"
#include "settings/preferences_store.h"
#include "simulator/target_simulator.h"
#include "targets/catalogue.h"

namespace {

using namespace tavik;
using bench::nowNs;
using bench::run;
using bench::TargetThread;

constexpr int kShots = 1000;

void BM_ExtremeSpread(benchmark::State& bench) {
    QRandomGenerator random(42);
    std::vector<GroupPoint> points;
    for (std::int64_t i = 0; i < bench.range(0); ++i) {
        const double angle = random.bounded(2 * M_PI);
        const double radius = 20.0 * std::sqrt(random.generateDouble());
        points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    for (auto _ : bench) {
        benchmark::DoNotOptimize(extremeSpread(points));
    }
    bench.SetComplexityN(bench.range(0));
}
BENCHMARK(BM_ExtremeSpread)->Arg(10)->Arg(1000)->Arg(100000)->Complexity(benchmark::oNLogN);

void BM_HolderShotLatency(benchmark::State& bench) {
    const bool journal = bench.range(0) != 0;
    QTemporaryDir dir;
    PreferencesStore preferences(dir.filePath(QStringLiteral("prefs.ini")));
    AppDiagnostics diagnostics(QStringLiteral("26.3.0"), QStringLiteral("bench"));
    DiscoveryAggregator discovery({});
    DeviceManager devices(preferences, discovery, &diagnostics);
    const TargetCatalogue catalogue = QCoro::waitFor(TargetCatalogue::load());
    SessionController controller(devices, preferences, catalogue, diagnostics);
    SessionHolder holder(controller);
    holder.add(WatchSession{});
    if (!run(controller.loadLastTarget())) {
        bench.SkipWithError("no target face");
        return;
    }
    // Many shots per series would put the whole run into the sighting series; a match
    // makes the recorder follow series as it does at a range.
    controller.startMatch();

    std::unique_ptr<JournalWriter> writer;
    std::unique_ptr<SessionRecorder> recorder;
    if (journal) {
        writer = std::make_unique<JournalWriter>(dir.filePath(QStringLiteral("journal")));
        recorder =
            std::make_unique<SessionRecorder>(*writer, [] { return QStringLiteral("bench"); });
        recorder->follow(holder);
    }

    TargetThread target;
    target.startTarget();
    const IpDeviceInfo record = bench::loopbackTarget(target.port());
    if (!run(devices.connectToDevice(record)) || devices.status().value() != DeviceStatus::ready) {
        bench.SkipWithError("the target did not become ready");
        target.quit();
        target.wait();
        return;
    }

    // The measuring observer comes after the recorder: it sees the shot once the recorder has
    // queued its line.
    std::int64_t observedAt = 0;
    int observed = 0;
    auto listening = holder.listen([&](const SessionHolderState&) {
        observedAt = nowNs();
        ++observed;
    });

    quint32 time = 0;
    const auto shoot = [&] {
        const int before = observed;
        target.fire(time, static_cast<double>(time % 21) - 10.0,
                    static_cast<double>(time % 17) - 8.0);
        ++time;
        while (observed == before) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return static_cast<double>(observedAt - target.sentAt.load()) / 1000.0;
    };
    bench.counters["first_shot_us"] = shoot();

    std::vector<double> latencies;
    latencies.reserve(kShots);
    for (auto _ : bench) {
        latencies.clear();
        for (int i = 0; i < kShots; ++i) {
            latencies.push_back(shoot());
        }
    }
    std::sort(latencies.begin(), latencies.end());
    bench.counters["shots"] = static_cast<double>(latencies.size());
    bench.counters["median_us"] = latencies[latencies.size() / 2];
    bench.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    bench.counters["max_us"] = latencies.back();

    listening.cancel();
    run(devices.disconnect());
    target.quit();
    target.wait();
    if (writer) {
        writer->waitUntilWritten();
    }
}
BENCHMARK(BM_HolderShotLatency)
    ->ArgName("journal")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_RecorderHandOff(benchmark::State& bench) {
    QTemporaryDir dir;
    const TargetCatalogue catalogue = QCoro::waitFor(TargetCatalogue::load());
    JournalWriter writer(dir.path());
    SessionRecorder recorder(writer, {});
    SessionState state =
        startMatch(SessionState{newSession(catalogue.targets().front()), false}).second;
    recorder.record(SessionHolderState{state});
    std::int64_t time = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        ++time;
        state.session =
            addShot(state, ScoredShotEvent{1.0, 2.0, time, 9.5, time, false, ShotDirection::left},
                    4.5, std::nullopt);
        const SessionHolderState published{state};
        bench.ResumeTiming();
        recorder.record(published);
    }
    writer.waitUntilWritten();
}
BENCHMARK(BM_RecorderHandOff)->Iterations(2000);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return tavik::bench::runBenchmarks(argc, argv);
}
