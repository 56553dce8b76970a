// Latency of a shot from the simulated target's send to the publication of the SessionState
// that holds it, on loopback: TCP, the stream framer, the target controller, the device, the
// device manager, scoring and the session. The target runs on a thread of its own and fires
// the next shot only after the previous one was published. One iteration fires 1000 shots;
// the counters are the median, the 99th percentile and the largest latency in microseconds
// (target: p99 under 2 ms).
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "target_thread.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "core/app_diagnostics.h"
#include "devices/device_manager.h"
#include "discovery/discovery_aggregator.h"
#include "session/session_controller.h"
#include "settings/preferences_store.h"
#include "simulator/target_simulator.h"
#include "targets/catalogue.h"

namespace {

using namespace tavik;
using bench::nowNs;
using bench::run;
using bench::TargetThread;

constexpr int kShots = 1000;

void BM_ShotLatency(benchmark::State& bench) {
    QTemporaryDir dir;
    PreferencesStore preferences(dir.filePath(QStringLiteral("prefs.ini")));
    AppDiagnostics diagnostics(QStringLiteral("26.3.0"), QStringLiteral("bench"));
    DiscoveryAggregator discovery({});
    DeviceManager devices(preferences, discovery, &diagnostics);
    const TargetCatalogue catalogue = QCoro::waitFor(TargetCatalogue::load());
    SessionController session(devices, preferences, catalogue, diagnostics);
    if (!run(session.loadLastTarget())) {
        bench.SkipWithError("no target face");
        return;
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

    std::int64_t publishedAt = 0;
    int published = 0;
    auto listening = session.states().listen([&](const SessionState&) {
        publishedAt = nowNs();
        ++published;
    });

    // One shot, fired and awaited; its latency in microseconds.
    quint32 time = 0;
    const auto shoot = [&] {
        const int before = published;
        target.fire(time, static_cast<double>(time % 21) - 10.0,
                    static_cast<double>(time % 17) - 8.0);
        ++time;
        while (published == before) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return static_cast<double>(publishedAt - target.sentAt.load()) / 1000.0;
    };
    // The first shot after the initialisation answers is held back by the simulator's TCP
    // stack (Nagle) until our delayed acknowledgement goes out, about 40 ms: reported apart.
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
}

BENCHMARK(BM_ShotLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return tavik::bench::runBenchmarks(argc, argv);
}
