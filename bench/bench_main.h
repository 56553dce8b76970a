#pragma once

#include <benchmark/benchmark.h>

namespace tavik::bench {

// Runs the benchmarks that the command line selects; an unknown option ends the run with 1.
// Callers build their application object first.
inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tavik::bench
