// Scoring throughput on the shipped air pistol face: a session scores every
// hit as it arrives, so one score must cost far less than a frame.
#include <benchmark/benchmark.h>

#include <QFile>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "targets/catalogue.h"
#include "targets/score_calculator.h"

namespace {

using namespace tavik;

TargetRef shippedAirPistol() {
    QFile file(shippedCataloguePath());
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the shipped catalogue is not in the resources");
    }
    const TargetCatalogue catalogue(parseCatalogue(file.readAll()));
    for (const TargetRef& target : catalogue.targets()) {
        if (target->name == QStringLiteral("10 m Air Pistol")) {
            return target;
        }
    }
    throw std::runtime_error("no air pistol face in the shipped catalogue");
}

struct Hit {
    double x;
    double y;
};

// Hits spread over the whole card (−85 … 85 mm), most inside the rings, some
// beyond ring 1 and a few off the card.
std::vector<Hit> spreadHits(std::size_t count) {
    std::mt19937 random(42);
    std::normal_distribution<double> offset(0.0, 35.0);
    std::vector<Hit> hits(count);
    for (Hit& hit : hits) {
        hit = {offset(random), offset(random)};
    }
    return hits;
}

void BM_ScoreSpreadHits(benchmark::State& state) {
    const SimpleScoreCalculator calculator(shippedAirPistol());
    const auto hits = spreadHits(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        const Hit& hit = hits[i++ & 4095];
        benchmark::DoNotOptimize(calculator.score(4.5, hit.x, hit.y));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScoreSpreadHits);

// Hits in the 10 ring: the walk from the innermost ring ends at once.
void BM_ScoreTens(benchmark::State& state) {
    const SimpleScoreCalculator calculator(shippedAirPistol());
    double x = 0.0;
    for (auto _ : state) {
        x = x > 7.0 ? 0.0 : x + 0.01;
        benchmark::DoNotOptimize(calculator.score(4.5, x, 1.0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScoreTens);

// Hits beyond every ring: the walk visits all ten rings.
void BM_ScoreMisses(benchmark::State& state) {
    const SimpleScoreCalculator calculator(shippedAirPistol());
    double y = 81.0;
    for (auto _ : state) {
        y = y > 86.0 ? 81.0 : y + 0.01;
        benchmark::DoNotOptimize(calculator.score(4.5, 0.0, y));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScoreMisses);

void BM_Direction(benchmark::State& state) {
    const auto hits = spreadHits(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        const Hit& hit = hits[i++ & 4095];
        benchmark::DoNotOptimize(direction(hit.x, hit.y));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Direction);

void BM_ParseShippedCatalogue(benchmark::State& state) {
    QFile file(shippedCataloguePath());
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseCatalogue(text));
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseShippedCatalogue);

}  // namespace

BENCHMARK_MAIN();
