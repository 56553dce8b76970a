// Shot to pixels: from the publication of a session state with one more shot to the next frame
// of the window, which holds a session of 100, 1 000 or 10 000 shots (software rasteriser,
// offscreen, 1280 × 800). The shots come in through the device manager's shot stream, as a
// device's shots do, at a pace. One iteration is one shot; the counters are:
// - the median and the 99th percentile in milliseconds (targets: p99 under 8 ms in a match,
//   under 16 ms, one frame at 60 Hz, in the worst case);
// - the two halves of that time, median and p99: from the shot to the frame's start (the shot's
//   work on the window's thread, then the platform's wait before it draws a frame asked for: its
//   update idle time, 5 ms offscreen and on Windows unless QT_QPA_UPDATE_IDLE_TIME says
//   otherwise), and the frame's own work from synchronising the scene to the swap;
// - in a match, the median of the shots that begin a series and the p99 of the others;
// - on Linux, the process's resident memory once the session is in.
// Two kinds of session: a match (20 sighting shots, then match series of the face's 10 shots) and
// the worst case of 1 000 sighting shots, all in one series that the face and its small target
// draw whole.
//
// The session state is published after the holder's other listeners have run, so the figures
// above leave out their work at the shot; from_shot_median_ms and from_shot_p99_ms take it in:
// from the shot entering the device manager's stream to the frame.
//
// The same with the live view on, as the settings leave it, and 50 viewers, WebSocket clients of
// /live on loopback on a thread of their own (browsers on other machines), which connect once the
// session is in: the window's figures should stay within noise of the match of 1 000 shots
// without the live view. The run fails when a viewer misses a shot, gets one twice or out of
// order, or sees a gap in "seq".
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
#include "live_viewers.h"
#include "session/session_holder.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"
#include "ui/app_model.h"
#include "ui/holder_providers.h"
#include "ui/settings_screen_model.h"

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

// A match's sighting shots before its start, and the shots of each of its series (the face's).
constexpr int kSightingShots = 20;
constexpr int kSeriesShots = 10;

// Time between the measured shots: a range's pace, in short.
constexpr int kShotPaceMs = 25;

// The viewers of the live view, when the benchmark has them.
constexpr int kLiveViewers = 50;

// The window's shot to frame, with `viewers` viewers of the live view or with the live view off.
void shotToFrame(benchmark::State& state, int viewers) {
    const bool match = state.range(0) != 0;
    const int sessionShots = static_cast<int>(state.range(1));
    // The live view left on at the end of the last run: the shooting page starts it again.
    bench::BenchWindow w([viewers](PreferencesStore& store) {
        if (viewers > 0) {
            QCoro::waitFor(
                store.setString(PreferenceKeys::liveViewEnabled, QStringLiteral("true")));
            QCoro::waitFor(
                store.setString(PreferenceKeys::liveViewPort, QString::number(bench::freePort())));
        }
    });
    std::unique_ptr<bench::LiveViewers> liveViewers;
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
            if (match && fired == kSightingShots) {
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
        if (viewers > 0) {
            SettingsScreenModel& settings = *w.root().model().settings();
            if (!settings.liveViewOn()) {
                bench::failRun(state, "the live view did not start: " + settings.liveViewMessage());
                return;
            }
            liveViewers = std::make_unique<bench::LiveViewers>(
                bench::loopbackLiveUrl(settings.liveViewAddress()), viewers);
            liveViewers->open();
            if (!QTest::qWaitFor(
                    [&] { return liveViewers->ready() == viewers || liveViewers->faulty() > 0; },
                    10000) ||
                liveViewers->faulty() > 0) {
                state.SkipWithError("the viewers did not all get their snapshot");
                return;
            }
        }
        // Settle: the window shows the 1 000 shots.
        QSignalSpy settled(window, &QQuickWindow::frameSwapped);
        settled.wait(5000);
        QTest::qWait(500);
        const double residentAfterSession = residentMiB();

        std::vector<double> samples;
        std::vector<double> fromShot;
        std::vector<double> waits;
        std::vector<double> frames;
        // In a match, the shots that begin a series (a new list on the face, a new block in the
        // shot list), and the others.
        std::vector<double> seriesStarts;
        std::vector<double> inSeries;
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
            // Shots at a range come seconds apart: the frames the last shot left behind have
            // ended, and the platform paces the shot's frame from the shot on (its idle time
            // before an update, 5 ms on the offscreen platform and on Windows). A shot fired
            // on the heels of a frame would find the next one already asked for and look
            // faster than it is. Meanwhile the event loop runs as the program's does.
            state.PauseTiming();
            bench::runEventLoopFor(kShotPaceMs);
            state.ResumeTiming();
            QSignalSpy frame(window, &QQuickWindow::frameSwapped);
            frameStartNs = 0;
            publishedNs = 0;
            const qint64 shotNs = clock.nsecsElapsed();
            const bool startsSeries = match && (fired - kSightingShots) % kSeriesShots == 0;
            shots.emit(AnyShotEvent{bench::groupShot(fired++)});
            // The shot's frame is the first one synchronised after it. With a render thread, a
            // frame that had passed its synchronisation when the shot came may swap first: it
            // does not show the shot.
            bool shown = false;
            while (publishedNs != 0 && !shown && (!frame.isEmpty() || frame.wait(2000))) {
                frame.clear();
                shown = frameStartNs != 0;
            }
            if (!shown) {
                state.SkipWithError("no frame after the shot");
                break;
            }
            const qint64 frameNs = clock.nsecsElapsed();
            const double ms = static_cast<double>(frameNs - publishedNs) / 1e6;
            samples.push_back(ms);
            fromShot.push_back(static_cast<double>(frameNs - shotNs) / 1e6);
            waits.push_back(static_cast<double>(frameStartNs - publishedNs) / 1e6);
            frames.push_back(static_cast<double>(frameNs - frameStartNs) / 1e6);
            if (match) {
                (startsSeries ? seriesStarts : inSeries).push_back(ms);
            }
            state.SetIterationTime(ms / 1000.0);
        }
        if (liveViewers) {
            // Every measured shot reaches every viewer, once and in order.
            const auto expected = static_cast<std::int64_t>(samples.size()) * viewers;
            const bool delivered = QTest::qWaitFor(
                [&] {
                    return liveViewers->shotsReceived() >= expected || liveViewers->faulty() > 0;
                },
                10000);
            liveViewers->stop();
            if (!liveViewers->faults().isEmpty()) {
                bench::failRun(state, QStringLiteral("%1 of %2 viewers went wrong; %3")
                                          .arg(liveViewers->faults().size())
                                          .arg(viewers)
                                          .arg(liveViewers->faults().first()));
                return;
            }
            if (!delivered || liveViewers->shotsReceived() != expected) {
                state.SkipWithError("not every viewer got every shot");
                return;
            }
            state.counters["viewers"] = viewers;
        }
        if (!samples.empty()) {
            state.counters["median_ms"] = percentile(samples, 50);
            state.counters["p99_ms"] = percentile(samples, 99);
            state.counters["from_shot_median_ms"] = percentile(fromShot, 50);
            state.counters["from_shot_p99_ms"] = percentile(fromShot, 99);
            state.counters["wait_median_ms"] = percentile(waits, 50);
            state.counters["frame_median_ms"] = percentile(frames, 50);
            state.counters["wait_p99_ms"] = percentile(waits, 99);
            state.counters["frame_p99_ms"] = percentile(frames, 99);
            if (!seriesStarts.empty() && !inSeries.empty()) {
                state.counters["series_start_median_ms"] = percentile(seriesStarts, 50);
                state.counters["in_series_p99_ms"] = percentile(inSeries, 99);
            }
            state.counters["shots"] = fired;
            state.counters["resident_MiB"] = residentAfterSession;
        }
    }
}
void BM_ShotToFrame(benchmark::State& state) {
    shotToFrame(state, 0);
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

void BM_ShotToFrameWithLiveView(benchmark::State& state) {
    shotToFrame(state, kLiveViewers);
}
BENCHMARK(BM_ShotToFrameWithLiveView)
    ->ArgNames({"match", "shots"})
    ->Args({1, 1000})
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tavik::bench::runWindowBenchmarks(argc, argv);
}
