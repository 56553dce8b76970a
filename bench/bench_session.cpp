// Cost of adding a shot to a session as the session controller does it: addShot on
// the current state, then the holder's comparison of the new state with the current
// one. Each iteration fires a whole match of N shots (series of 10) into a fresh
// session; "per_shot" is the time per shot. It must not grow with N.
#include <benchmark/benchmark.h>

#include <memory>

#include "session/session_model.h"

namespace {

using namespace tavik;

void BM_AddShot(benchmark::State& bench) {
    const auto shots = static_cast<std::int64_t>(bench.range(0));
    auto target = std::make_shared<TargetDefinition>();
    target->defaultShotsPerSerie = 10;
    const TargetRef ref = target;

    for (auto _ : bench) {
        SessionState state = startMatch(SessionState{newSession(ref), false}).second;
        for (std::int64_t i = 0; i < shots; ++i) {
            const ShotEvent event{static_cast<double>(i % 17) - 8.0,
                                  static_cast<double>(i % 13) - 6.0, i};
            const ScoreResult score{i % 5 == 0, 5.0 + static_cast<double>(i % 59) / 10.0};
            SessionState next{addShot(state, event, 4.5, score), state.isMatch};
            const bool unchanged = next == state;
            benchmark::DoNotOptimize(unchanged);
            state = std::move(next);
        }
        benchmark::DoNotOptimize(state);
    }
    bench.counters["per_shot"] = benchmark::Counter(
        static_cast<double>(shots),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_AddShot)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
