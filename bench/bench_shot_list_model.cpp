// Cost of one new shot through the shooting page's view models: the session controller's
// addShot on the current state, then the new state handed to the page model and to the shot
// list model, as the screen gets it. Every iteration adds one shot to a session that holds N
// shots after the match start (series of 10); only that step is timed (manual time), the
// session of N shots and the models' first sight of it are set up outside the timing.
//
// With N = 10 and 1000 the new shot opens a new series (three rows appended); with N = 15 and
// 1005 it joins a series (one row inserted). The cost must not grow with N: compare the
// per-shot times of 1000 against 10 and 1005 against 15. (The set-up of a large session
// between the timed steps leaves the caches colder, which the larger N pay for; the timed
// step runs the same number of instructions at every N.) The set-up dominates the wall time,
// hence the short minimum time.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <memory>

#include "session/session_model.h"
#include "settings/app_texts.h"
#include "ui/shooting/shooting_page_model.h"
#include "ui/shooting/shot_list_model.h"

namespace {

using namespace tavik;

ShotEvent eventNumber(std::int64_t i) {
    return ShotEvent{static_cast<double>(i % 17) - 8.0, static_cast<double>(i % 13) - 6.0, i};
}

ScoreResult scoreNumber(std::int64_t i) {
    return ScoreResult{i % 5 == 0, 5.0 + static_cast<double>(i % 59) / 10.0};
}

SessionState sessionOf(const TargetRef& target, std::int64_t shots) {
    SessionState state = startMatch(SessionState{newSession(target), false}).second;
    for (std::int64_t i = 0; i < shots; ++i) {
        state = SessionState{addShot(state, eventNumber(i), 4.5, scoreNumber(i)), true};
    }
    return state;
}

void BM_ShotThroughViewModels(benchmark::State& bench) {
    const auto shots = static_cast<std::int64_t>(bench.range(0));
    auto definition = std::make_shared<TargetDefinition>();
    definition->name = QStringLiteral("Air Pistol");
    definition->defaultShotsPerSerie = 10;
    const TargetRef target = definition;

    AppTexts texts;
    ShootingPageModel page(texts, {});
    ShotListModel list(texts, {});
    page.setDisplaySettings(DisplaySettingsState{
        {}, std::make_shared<const std::vector<TargetRef>>(std::vector<TargetRef>{target})});

    for (auto _ : bench) {
        // A fresh session each time, so that addShot appends to the newest value as the
        // controller does (appending to an older one would copy it).
        const SessionState base = sessionOf(target, shots);
        page.setSessionState(base);
        list.setSessionState(base);

        const auto start = std::chrono::steady_clock::now();
        const SessionState next{addShot(base, eventNumber(shots), 4.5, scoreNumber(shots)),
                                base.isMatch};
        page.setSessionState(next);
        list.setSessionState(next);
        const auto end = std::chrono::steady_clock::now();

        benchmark::DoNotOptimize(list.rowCount());
        bench.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    bench.counters["rows"] = list.rowCount();
}

BENCHMARK(BM_ShotThroughViewModels)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(15)
    ->Arg(1005)
    ->UseManualTime()
    ->MinTime(0.1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return tavik::bench::runBenchmarks(argc, argv);
}
