// The progress of a face across its recorded sessions, read from journal files written as the
// program writes them: one point per session with match shots, by date, with its average and
// its shots by ring; other faces' sessions and sessions without match shots stay out.
#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "results/journal_index.h"
#include "results/recorded_sessions.h"
#include "results/results_fixture.h"
#include "results/session_progress.h"

using namespace tavik;

namespace {

std::int64_t at(int day, int hour) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, 0)).toMSecsSinceEpoch();
}

}  // namespace

class TestSessionProgress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void progressOfOneFace() {
        QTemporaryDir dir;
        const TargetCatalogue& catalogue = test::shippedCatalogue();
        const TargetRef rifle = catalogue.findByUuid(test::kAirRifleUuid);
        const TargetRef other = catalogue.targets().at(1);
        QVERIFY(rifle && other && other->uuid != rifle->uuid);
        // A face of another catalogue that happens to bear the same name.
        auto namesake = std::make_shared<TargetDefinition>(*rifle);
        namesake->uuid = QStringLiteral("00000000-0000-4000-8000-00000000aaaa");

        const QString device = QStringLiteral("ET 1");
        // Written newest first: the points come out by date all the same.
        test::recordSessionAt(dir.path(), test::sessionStates(rifle, {9.0}, {10.9, 10.4, 9.0}),
                              device, at(9, 18));
        test::recordSessionAt(dir.path(), test::sessionStates(rifle, {8.0, 9.1}, {}, false), device,
                              at(7, 10));
        test::recordSessionAt(dir.path(), test::sessionStates(other, {}, {9.0, 9.0}), device,
                              at(5, 10));
        test::recordSessionAt(dir.path(), test::sessionStates(namesake, {}, {5.0}), device,
                              at(4, 10));
        test::recordSessionAt(dir.path(),
                              test::sessionStates(rifle, {7.0}, {10.2, 9.8, 8.5, 10.0, 0.0}),
                              device, at(2, 9));
        // A match started and never shot has no average either.
        test::recordSessionAt(dir.path(), test::sessionStates(rifle, {9.9}, {}), device, at(3, 9));

        const ProgressFace face{rifle->uuid, rifle->name};
        JournalIndex index(dir.path());
        const SessionProgress progress = readProgress(dir.path(), face, &index);
        QCOMPARE(progress.points.size(), std::size_t(2));
        QCOMPARE(progress.withoutMatchShots, 2);

        const ProgressPoint& first = progress.points[0];
        QCOMPARE(first.startedAt, at(2, 9));
        QCOMPARE(first.average, (10.2 + 9.8 + 8.5 + 10.0 + 0.0) / 5);
        RingCounts rings;
        rings.byRing[10] = 2;
        rings.byRing[9] = 1;
        rings.byRing[8] = 1;
        rings.byRing[0] = 1;
        rings.shots = 5;
        // The sighting shot (7.0) is not among them.
        QCOMPARE(first.rings, rings);

        const ProgressPoint& second = progress.points[1];
        QCOMPARE(second.startedAt, at(9, 18));
        QCOMPARE(second.average, (10.9 + 10.4 + 9.0) / 3);
        QCOMPARE(second.rings.byRing[10], 2);
        QCOMPARE(second.rings.innerTens, 1);
        QCOMPARE(second.rings.byRing[9], 1);
        QCOMPARE(second.rings.most(), 2);
        // The point names the session as the list of recorded sessions does.
        const std::vector<JournalEntry> list = listJournal(dir.path());
        QCOMPARE(list.front().path, second.path);
        QCOMPARE(list.front().session, second.session);

        // The service reads the same off its own thread; the namesake has its own progress.
        RecordedSessions service(dir.path(), catalogue);
        QCOMPARE(QCoro::waitFor(service.progress(face)), progress);
        const SessionProgress namesakes =
            QCoro::waitFor(service.progress(ProgressFace{namesake->uuid, namesake->name}));
        QCOMPARE(namesakes.points.size(), std::size_t(1));
        QCOMPARE(namesakes.points.front().average, 5.0);

        // The printed sheet of the newest session ends with the face's progress.
        const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
        const RecordedSessions::Exported exported = QCoro::waitFor(service.exportSession(
            list.front(), pdf, RecordedSessions::ExportKind::pdf, QStringLiteral("en")));
        QVERIFY(exported.saved);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            QSKIP("poppler-utils is missing: scripts/install-deps.sh installs it");
        }
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), QStringLiteral("2"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000) && text.exitCode() == 0);
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        for (const char* expected : {"7.70", "10.10", "Page 2 of 2"}) {
            QVERIFY2(page.contains(QLatin1String(expected)), qPrintable(page));
        }
    }

    void ringCounts() {
        // What the target can report beyond the rings: a score above ten, no score at all.
        std::vector<Shot> shots(4);
        shots[0].score = 10.9;
        shots[0].innerTen = true;
        shots[1].score = 11.0;
        shots[2].score = std::nan("");
        shots[3].score = 0.9;
        const RingCounts counts = ringCountsOf(shots);
        QCOMPARE(counts.byRing[10], 2);
        QCOMPARE(counts.byRing[0], 2);
        QCOMPARE(counts.innerTens, 1);
        QCOMPARE(counts.shots, 4);
    }

    void valueAxis_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("axisLow");
        QTest::addColumn<double>("axisHigh");
        QTest::addColumn<double>("step");
        QTest::newRow("one point") << 9.53 << 9.53 << 9.5 << 9.6 << 0.1;
        QTest::newRow("on a tick") << 9.5 << 9.5 << 9.4 << 9.6 << 0.1;
        QTest::newRow("tenths") << 9.62 << 10.05 << 9.6 << 10.1 << 0.1;
        QTest::newRow("fifths") << 9.0 << 10.0 << 9.0 << 10.0 << 0.2;
        QTest::newRow("halves") << 8.3 << 10.1 << 8.0 << 10.5 << 0.5;
        QTest::newRow("wholes") << 7.125 << 10.1 << 7.0 << 11.0 << 1.0;
        QTest::newRow("swapped") << 10.1 << 7.125 << 7.0 << 11.0 << 1.0;
        QTest::newRow("down to a miss") << 0.0 << 10.9 << 0.0 << 15.0 << 5.0;
    }
    void valueAxis() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, axisLow);
        QFETCH(double, axisHigh);
        QFETCH(double, step);
        const ValueAxis axis = valueAxisFor(low, high);
        QCOMPARE(axis.low, axisLow);
        QCOMPARE(axis.high, axisHigh);
        QCOMPARE(axis.step, step);
        QVERIFY(axis.low <= std::min(low, high) && axis.high >= std::max(low, high));
        QVERIFY(std::lround((axis.high - axis.low) / axis.step) + 1 <= 6);
    }
};

QTEST_MAIN(TestSessionProgress)
#include "test_session_progress.moc"
