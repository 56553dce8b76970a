// Painting the shipped air pistol face with its shots into a 1000 × 1000
// software image: the shooting view repaints the whole face on every zoom
// step, so a long session's face must stay cheap to draw. A new shot paints
// only its hole into the image the face item keeps and copies that image: its
// cost must not grow with the shots before it (BM_PaintFaceNewShot).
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
#include "ui/face_layer.h"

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

// Holes around the centre, most inside the black, numbered from 1.
struct Holes {
    std::mt19937 random{7};
    std::normal_distribution<double> offset{0.0, 20.0};
    std::int64_t made = 0;

    Shot next() {
        Shot shot;
        shot.x = offset(random);
        shot.y = offset(random);
        shot.number = made + 1;
        shot.time = made;
        shot.caliber = 4.5;
        ++made;
        return shot;
    }
};

// A session's worth of holes.
ShotList shots(std::int64_t count) {
    Holes holes;
    ShotList list;
    for (std::int64_t i = 0; i < count; ++i) {
        list = list.append(holes.next());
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

// One more shot, in focus, on a face that shows the range's count: painted as
// the face items paint, through the image they keep of their face, onto an
// image filled and set up as the scene graph sets up a painted item's.
void BM_PaintFaceNewShot(benchmark::State& state) {
    const TargetRef target = shippedAirPistol();
    Holes holes;
    ShotList list;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        list = list.append(holes.next());
    }
    const FaceLook look{target,
                        TargetColours::light(),
                        QRectF(0, 0, 1000, 1000),
                        FaceLook::Framing::view,
                        initialZoom(*target),
                        {}};
    QImage image(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    FaceLayer layer;
    const auto paint = [&] {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(image.rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        layer.paint(painter, look, list, list.back(), Qt::transparent);
    };
    paint();
    for (auto _ : state) {
        list = list.append(holes.next());
        paint();
        benchmark::DoNotOptimize(image.constBits());
    }
    if (layer.builds() != 1) {
        state.SkipWithError("the face's image was built again for a new shot");
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_PaintFace)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFaceColdCache)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFaceNewShot)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Fonts need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    return tavik::bench::runBenchmarks(argc, argv);
}
