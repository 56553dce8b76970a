// A shot from the simulated target to the live view's viewers, with the latency to the
// SessionState in the same run: the program as it starts (start-up's services, the session
// journal, the holders the shooting page asks for) with the live view switched on as the
// settings leave it (its service, feed and server on a port of loopback), the target on its own
// thread, and 50 viewers, WebSocket clients of /live on a thread of their own, as browsers on
// other machines of the range are.
//
// The shots are fired one after another: the next one once the previous one was published to
// the SessionState and received by every viewer. A shooter's shots are seconds apart, so each
// one finds the program and its viewers idle; firing at that pace would give the same figures
// and take an hour, where this takes seconds. All shots go into the one sighting series, each
// reaching the viewers as a "shot" message.
//
// Counters, in microseconds, over the shots after the first: from the target's send to the
// publication of the SessionState (median, p99, max), and to each viewer's receipt of the
// message, every viewer's every shot a sample (median, p99, max; target: p99 under 50 ms). The
// run fails when a viewer missed a shot, got one twice or out of order, saw a gap in "seq" or
// was closed. --shots=N fires N shots instead of 1000.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "live_viewers.h"
#include "target_thread.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/startup.h"
#include "core/service_registry.h"
#include "devices/device_manager.h"
#include "liveview/live_view_service.h"
#include "session/session_controller.h"
#include "session/session_holder.h"
#include "settings/app_texts.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"
#include "ui/holder_providers.h"

namespace {

using namespace tavik;
using bench::LiveViewers;
using bench::nowNs;
using bench::run;
using bench::TargetThread;
using bench::waitUntil;

constexpr int kViewers = 50;
constexpr std::chrono::seconds kPatience{10};
int g_shots = 1000;

// The value below which `percent` per cent of the sorted samples lie.
double percentile(const std::vector<double>& sorted, std::size_t percent) {
    return sorted[std::min(sorted.size() - 1, sorted.size() * percent / 100)];
}

void BM_ShotToLiveView(benchmark::State& bench) {
    // The live view was left on at the end of the last run: start-up's services find it so.
    QTemporaryDir home;
    const QString prefs = home.filePath(QStringLiteral("prefs.ini"));
    {
        PreferencesStore store(prefs);
        QCoro::waitFor(store.setString(PreferenceKeys::liveViewEnabled, QStringLiteral("true")));
        QCoro::waitFor(
            store.setString(PreferenceKeys::liveViewPort, QString::number(bench::freePort())));
    }
    ServiceRegistry registry;
    QCoro::waitFor(startUp(registry, quietStartupOptions(prefs)));
    auto& devices = registry.get<DeviceManager>();

    // Heard before the screens and the live view hear the state: the moment of publication.
    std::int64_t publishedAt = 0;
    int published = 0;
    auto listening = registry.get<SessionController>().states().listen([&](const SessionState&) {
        publishedAt = nowNs();
        ++published;
    });

    // As the window builds it: the texts follow the settings, the shooting page asks for its
    // holders (display settings, session, connection), then the live view starts as it was left.
    AppTexts texts;
    texts.follow(provideSettingsHolder(registry));
    static_cast<void>(provideDisplaySettingsHolder(registry));
    auto& session = provideSessionHolder(registry);
    static_cast<void>(provideDeviceConnectionHolder(registry));
    LiveViewService liveView(registry, texts, registry.get<LiveViewServers>().make);
    liveView.restore();
    if (!liveView.isOn()) {
        bench::failRun(bench, "the live view did not start: " + liveView.failure());
        return;
    }
    if (!waitUntil([&] { return session.state().hasSession(); }, kPatience)) {
        bench.SkipWithError("no session");
        return;
    }

    TargetThread target;
    target.startTarget();
    const IpDeviceInfo record = bench::loopbackTarget(target.port());
    if (!run(devices.connectToDevice(record)) || devices.status().value() != DeviceStatus::ready) {
        bench.SkipWithError("the target did not become ready");
        return;
    }

    LiveViewers viewers(bench::loopbackLiveUrl(liveView.address()), kViewers);
    viewers.open();
    if (!waitUntil([&] { return viewers.ready() == kViewers || viewers.faulty() > 0; },
                   kPatience) ||
        viewers.faulty() > 0) {
        viewers.stop();
        bench::failRun(bench, viewers.faults().isEmpty()
                                  ? QStringLiteral("the viewers did not all get their snapshot")
                                  : viewers.faults().first());
        return;
    }

    // The send time of each shot, by its number in the series (from 1).
    std::vector<std::int64_t> sentAt(1, 0);
    // One shot, fired and awaited by the session and every viewer; its latency to the
    // SessionState in microseconds, none when a viewer did not get it.
    quint32 time = 0;
    const auto shoot = [&]() -> std::optional<double> {
        const int before = published;
        const std::int64_t expected = viewers.shotsReceived() + kViewers;
        target.fire(time, static_cast<double>(time % 21) - 10.0,
                    static_cast<double>(time % 17) - 8.0);
        ++time;
        const bool arrived = waitUntil(
            [&] {
                return (published > before && viewers.shotsReceived() >= expected) ||
                       viewers.faulty() > 0;
            },
            kPatience);
        sentAt.push_back(target.sentAt.load());
        if (!arrived || viewers.faulty() > 0) {
            return std::nullopt;
        }
        return static_cast<double>(publishedAt - sentAt.back()) / 1000.0;
    };

    // The first shot after the initialisation answers can be held back by the simulator's TCP
    // stack (Nagle) until our delayed acknowledgement goes out, up to about 40 ms: reported
    // apart, to the session and to the slowest viewer.
    const std::optional<double> first = shoot();
    std::vector<double> toState;
    toState.reserve(g_shots);
    bool complete = first.has_value();
    for (auto _ : bench) {
        for (int i = 0; complete && i < g_shots; ++i) {
            const std::optional<double> latency = shoot();
            complete = latency.has_value();
            if (complete) {
                toState.push_back(*latency);
            }
        }
    }
    viewers.stop();
    listening.cancel();
    run(devices.disconnect());

    if (!viewers.faults().isEmpty()) {
        bench::failRun(bench, QStringLiteral("%1 of %2 viewers went wrong; %3")
                                  .arg(viewers.faults().size())
                                  .arg(kViewers)
                                  .arg(viewers.faults().first()));
        return;
    }
    if (!complete) {
        bench::failRun(bench,
                       QStringLiteral("shot %1 did not reach every viewer").arg(sentAt.size() - 1));
        return;
    }

    // Every viewer's every shot after the first: each one once, in order, by the checks above.
    std::vector<double> toViewers;
    toViewers.reserve(static_cast<std::size_t>(kViewers) * g_shots);
    double firstToViewers = 0;
    for (const auto& receipts : viewers.receipts()) {
        for (const bench::ViewerReceipt& receipt : receipts) {
            if (receipt.shot < 1 || receipt.shot >= static_cast<std::int64_t>(sentAt.size())) {
                bench.SkipWithError("a viewer's shot numbers do not follow the shots fired");
                return;
            }
            const double us =
                static_cast<double>(receipt.atNs - sentAt[static_cast<std::size_t>(receipt.shot)]) /
                1000.0;
            if (receipt.shot == 1) {
                firstToViewers = std::max(firstToViewers, us);
            } else {
                toViewers.push_back(us);
            }
        }
    }
    if (toViewers.size() != static_cast<std::size_t>(kViewers) * toState.size()) {
        bench.SkipWithError("the viewers' shots do not add up to the shots fired");
        return;
    }
    std::sort(toState.begin(), toState.end());
    std::sort(toViewers.begin(), toViewers.end());
    bench.counters["shots"] = static_cast<double>(toState.size());
    bench.counters["viewers"] = kViewers;
    bench.counters["first_shot_us"] = *first;
    bench.counters["first_shot_viewer_us"] = firstToViewers;
    bench.counters["state_median_us"] = percentile(toState, 50);
    bench.counters["state_p99_us"] = percentile(toState, 99);
    bench.counters["state_max_us"] = toState.back();
    bench.counters["viewer_median_us"] = percentile(toViewers, 50);
    bench.counters["viewer_p99_us"] = percentile(toViewers, 99);
    bench.counters["viewer_max_us"] = toViewers.back();
}

BENCHMARK(BM_ShotToLiveView)->Iterations(1)->Unit(benchmark::kMillisecond);

// Takes --shots=N out of the arguments, for a shorter run.
void takeShotsOption(int& argc, char** argv) {
    constexpr const char* kOption = "--shots=";
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], kOption, std::strlen(kOption)) == 0) {
            g_shots = std::max(1, std::atoi(argv[i] + std::strlen(kOption)));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    takeShotsOption(argc, argv);
    // The face's drawing for the page needs the GUI's fonts, which the offscreen platform has.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    return tavik::bench::runBenchmarks(argc, argv);
}
