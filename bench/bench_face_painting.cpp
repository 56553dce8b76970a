// Painting the shipped air pistol face with its shots into a 1000 × 1000
// software image: the shooting view repaints the whole face on every shot and
// on every zoom step, so a long session's face must stay cheap to draw.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <random>
#include <stdexcept>

#include "session/session_types.h"
#include "targets/catalogue.h"
#include "targets/target_colours.h"
#include "targets/target_face_painter.h"
#include "targets/target_view_geometry.h"

namespace {

using namespace tavik;

TargetRef shippedAirPistol() {
    QFile file(shippedCataloguePath());
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the shipped catalogue is not in the resources");
    }
    for (const TargetRef& target : parseCatalogue(file.readAll())) {
        if (target->name == QStringLiteral("10 m Air Pistol")) {
            return target;
        }
    }
    throw std::runtime_error("no air pistol face in the shipped catalogue");
}

// A session's worth of holes around the centre, most inside the black.
ShotList shots(std::int64_t count) {
    std::mt19937 random(7);
    std::normal_distribution<double> offset(0.0, 20.0);
    ShotList list;
    for (std::int64_t i = 0; i < count; ++i) {
        Shot shot;
        shot.x = offset(random);
        shot.y = offset(random);
        shot.number = i + 1;
        shot.time = i;
        shot.caliber = 4.5;
        list = list.append(shot);
    }
    return list;
}

void paintFace(benchmark::State& state, bool warmCache) {
    const TargetRef target = shippedAirPistol();
    const ShotList list = shots(state.range(0));
    const std::optional<Shot> current = list.back();
    const TargetColours colours = TargetColours::light();
    const double zoom = initialZoom(*target);
    QImage image(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    const QRectF area(image.rect());
    for (auto _ : state) {
        if (!warmCache) {
            clearFaceGeometryCache();
        }
        QPainter painter(&image);
        paintTargetFace(painter, area, *target, list, current, zoom, colours);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PaintFace(benchmark::State& state) {
    paintFace(state, true);
}
void BM_PaintFaceColdCache(benchmark::State& state) {
    paintFace(state, false);
}

}  // namespace

BENCHMARK(BM_PaintFace)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFaceColdCache)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Fonts need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    return tavik::bench::runBenchmarks(argc, argv);
}
