// Opening the list of recorded sessions with a journal of 1 000 sessions of 60 shots each, as
// the sheet opens it: the files are read on the service's own thread and the rows are put into
// the list model on this one.
//
// BM_OpenRecordedSessions/index:0: the first opening, with no index (every file is read and the
// index is made). /index:1: the next opening, with the index of the one before (no file has
// changed, none is read). Counter longest_stall_ms: the longest time this thread (the window's)
// did not get to run while the list was opening, measured by a 1 ms timer.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>

#include "results/journal_format.h"
#include "results/journal_index.h"
#include "results/recorded_sessions.h"
#include "session/session_model.h"
#include "settings/app_texts.h"
#include "targets/catalogue.h"
#include "ui/notification_model.h"
#include "ui/results/recorded_sessions_model.h"

namespace {

using namespace tavik;

constexpr int kSessions = 1000;
constexpr int kShots = 60;

const TargetCatalogue& catalogue() {
    static const TargetCatalogue loaded = QCoro::waitFor(TargetCatalogue::load());
    return loaded;
}

// A journal folder with the sessions written as the program writes them.
const QString& journalFolder() {
    static QTemporaryDir dir;
    static const bool written = [] {
        const TargetRef face = catalogue().targets().front();
        for (int s = 0; s < kSessions; ++s) {
            const std::int64_t start = 1765870000000 + static_cast<std::int64_t>(s) * 3600000;
            std::string text;
            std::string hash;
            text += journalLine(
                JournalSessionStart{start, face->uuid, face->name, QStringLiteral("ET 0011AABB"),
                                    QStringLiteral("Shooter %1").arg(s), s},
                hash, hash);
            text += journalLine(JournalMatchStart{start + 1000, 1}, hash, hash);
            for (int i = 0; i < kShots; ++i) {
                const Shot shot{
                    0.1 * (i % 9), -0.2 * (i % 7),        1000 + i, 9.0 + 0.1 * (i % 20), i + 1,
                    i % 20 >= 12,  ShotDirection::upLeft, 4.5};
                text += journalLine(JournalShot{1 + i / 10, true, shot}, hash, hash);
            }
            text += journalLine(JournalSessionEnd{start + 3000000}, hash, hash);
            QFile file(
                QDir(dir.path())
                    .filePath(QStringLiteral("session-%1.jsonl").arg(s, 4, 10, QLatin1Char('0'))));
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(text.data(), static_cast<qint64>(text.size())) !=
                    static_cast<qint64>(text.size())) {
                qFatal("cannot write the journal");
            }
        }
        return true;
    }();
    Q_UNUSED(written);
    static const QString path = dir.path();
    return path;
}

void removeIndex(const QString& folder) {
    const QString path = QDir(folder).filePath(JournalIndex::kFileName);
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(path + suffix);
    }
}

void BM_OpenRecordedSessions(benchmark::State& bench) {
    const QString& folder = journalFolder();
    const bool withIndex = bench.range(0) != 0;
    AppTexts texts;
    NotificationModel notifications;
    double longestStall = 0;
    if (!withIndex) {
        removeIndex(folder);
    } else {
        // An opening before: the index is there and current.
        RecordedSessions warm(folder, catalogue());
        (void)QCoro::waitFor(warm.list());
    }
    for (auto _ : bench) {
        bench.PauseTiming();
        if (!withIndex) {
            removeIndex(folder);
        }
        RecordedSessions service(folder, catalogue());
        bench.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestStall = std::max(longestStall, static_cast<double>(now - lastTick) / 1e6);
            lastTick = now;
        });
        ticks.start();
        QEventLoop loop;
        RecordedSessionsModel model(&service, catalogue(), texts, notifications, {});
        QObject::connect(&model, &RecordedSessionsModel::idle, &loop, &QEventLoop::quit);
        loop.exec();
        ticks.stop();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        // The last tick to the end counts too.
        longestStall =
            std::max(longestStall, static_cast<double>(clock.nsecsElapsed() - lastTick) / 1e6);
        if (model.rowCount() != kSessions) {
            bench.SkipWithError("not every session was listed");
            return;
        }
        bench.SetIterationTime(seconds);
    }
    bench.counters["longest_stall_ms"] = longestStall;
}
BENCHMARK(BM_OpenRecordedSessions)
    ->ArgName("index")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return tavik::bench::runBenchmarks(argc, argv);
}
