// From the start of main's work to the first frame of the window, and the resident memory
// after that frame. Each repetition starts this program again as a child ("--child"), which
// builds the application object, runs start-up (its own preferences file, discovery sending
// nothing), builds the window and shows it, and reports when the first frame is out. The
// software rasteriser draws (offscreen platform). Targets: median under 300 ms, resident
// memory under 100 MB.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <qcoro/qcorotask.h>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cstring>

#include "app/app_root.h"
#include "app/startup.h"
#include "core/service_registry.h"

namespace {

// Resident set size in MB, from the kernel's view of this process.
double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return -1;
}

int runChild(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    const tavik::StartupOptions options =
        tavik::quietStartupOptions(home.filePath(QStringLiteral("prefs.ini")));
    tavik::ServiceRegistry registry;
    QCoro::waitFor(tavik::startUp(registry, options));
    qint64 firstFrameMs = -1;
    {
        tavik::AppRoot root(registry);
        QObject::connect(root.window(), &QQuickWindow::frameSwapped, &app, [&] {
            if (firstFrameMs < 0) {
                firstFrameMs = sinceMain.elapsed();
                QCoreApplication::quit();
            }
        });
        root.window()->resize(1280, 800);
        root.window()->show();
        QGuiApplication::exec();
        // One line for the parent: milliseconds to the first frame, resident MB after it.
        std::printf("%lld %.1f\n", static_cast<long long>(firstFrameMs), residentMegabytes());
        std::fflush(stdout);
    }
    registry.clear();
    return firstFrameMs < 0 ? 1 : 0;
}

QString g_self;

void BM_MainToFirstFrame(benchmark::State& state) {
    double rss = 0;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(g_self, {QStringLiteral("--child")});
        if (!child.waitForFinished(30'000) || child.exitCode() != 0) {
            state.SkipWithError("the child did not show its window");
            return;
        }
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != 2) {
            state.SkipWithError("the child reported nothing");
            return;
        }
        state.SetIterationTime(fields[0].toDouble() / 1000.0);
        rss = fields[1].toDouble();
    }
    state.counters["rss_MB"] = rss;
}
BENCHMARK(BM_MainToFirstFrame)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child") == 0) {
            return runChild(argc, argv);
        }
    }
    g_self = QString::fromLocal8Bit(argv[0]);
    return tavik::bench::runBenchmarks(argc, argv);
}
