/*
 * Saves captured diagnostic bytes as log files in temporary folders and compares the files with
 * the expected bytes. A test fills an AppDiagnostics and hands it to save(), which waits for the
 * trySave() coroutine and returns either a path or a failure text. readAll() then fetches the
 * file, and header() builds the three text lines expected in front of the raw capture. The tests
 * also check that the record in memory outlives a save, whether the save succeeds or fails.
 */
#include <qcoro/qcorotask.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/diagnostics_log.h"
#include "core/app_diagnostics.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <csignal>
#endif

using namespace tavik;

namespace {

// Passed to each save and repeated by header(), so the expected text does not depend on the
// machine running the test.
const QString kSystem = QStringLiteral("OS: testos Version: 1.0 (TargetPlatform.linux)");

// Result of one save. On success only path is set; when the save throws DiagnosticsLogFailure the
// assignment to path does not happen, so path stays empty and failure holds the text.
struct Saved {
    QString path;
    QString failure;
};

// The folder is taken by value because the coroutine can outlive the calling statement, and
// callers pass the temporary from dir.path(). The diagnostics are held by reference, so the caller
// must keep them alive until the task ends.
QCoro::Task<Saved> trySave(const AppDiagnostics& diagnostics, QString folder) {
    Saved saved;
    try {
        saved.path = co_await saveDiagnosticsLog(diagnostics, folder, kSystem);
    } catch (const DiagnosticsLogFailure& failure) {
        saved.failure = failure.text();
    }
    co_return saved;
}

// Blocks the test but keeps the event loop running, which a save written in several pieces needs
// to finish.
Saved save(const AppDiagnostics& diagnostics, const QString& folder) {
    return QCoro::waitFor(trySave(diagnostics, folder));
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A marker instead of an empty array, so that a missing file does not pass for an empty
        // one in a comparison.
        return "<unreadable>";
    }
    return file.readAll();
}

// The captured bytes follow directly after the last line feed. The version here must match the
// 26.3.0 the tests give to AppDiagnostics; their second constructor argument appears nowhere in
// the file.
QByteArray header(const QByteArray& deviceLine) {
    return "Tavik-Et-Log\nApp version: 26.3.0; " + kSystem.toUtf8() + "\n" + deviceLine + "\n";
}

// Every byte value, twice, so line feeds, carriage returns and zeros sit among the data.
QByteArray allByteValues() {
    QByteArray bytes;
    for (int round = 0; round < 2; ++round) {
        // The counter is an int because it must reach 256 for the loop to end, which an 8-bit type
        // cannot.
        for (int value = 0; value < 256; ++value) {
            bytes.append(static_cast<char>(value));
        }
    }
    return bytes;
}

// Larger than one write piece, not a multiple of it.
QByteArray largeCapture() {
    // 2,621,447 bytes: two and a half MiB plus 7.
    QByteArray bytes(5 * 1024 * 1024 / 2 + 7, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Without the i / 4096 term each block of 256 bytes would be alike and misplaced data
        // could go unseen. With it byte 0 is 0 and byte 4096 is 1; the pattern repeats after 1
        // MiB.
        bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    }
    return bytes;
}

}  // namespace

// Has no fields, so the tests share no state and can run alone. A slot ending in _data supplies
// the rows for the slot of the same name without that ending.
class TestDiagnosticsLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileNames() {
        // Single digits make the zero padding visible: 3 becomes 03 and 14:05:09 becomes 14-05-09.
        // The counter is appended without padding, as -1 or -12.
        const QDateTime start(QDate(2026, 3, 1), QTime(14, 5, 9));
        QCOMPARE(diagnosticsLogFileName(start), QStringLiteral("tavik_et-2026-03-01_14-05-09.log"));
        QCOMPARE(diagnosticsLogFileName(start, 1),
                 QStringLiteral("tavik_et-2026-03-01_14-05-09-1.log"));
        QCOMPARE(diagnosticsLogFileName(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)), 12),
                 QStringLiteral("tavik_et-2026-12-31_23-59-58-12.log"));
    }

    void exportsOfOneExerciseCountUpAndNeverOverwrite() {
        QTemporaryDir dir;
        AppDiagnostics diagnostics(QStringLiteral("26.3.0"), QStringLiteral("f7f9c775ac"));
        diagnostics.appendBytes("\x01\x02\x03");
        const QDateTime start = diagnostics.startTime();
        // Native separators, because the save reports its path in that form.
        auto expectedPath = [&](int counter) {
            return QDir::toNativeSeparators(dir.filePath(diagnosticsLogFileName(start, counter)));
        };

        const Saved first = save(diagnostics, dir.path());
        QCOMPARE(first.failure, QString());
        QCOMPARE(first.path, expectedPath(0));
        const Saved second = save(diagnostics, dir.path());
        QCOMPARE(second.path, expectedPath(1));
        const Saved third = save(diagnostics, dir.path());
        QCOMPARE(third.path, expectedPath(2));

        // A name taken by some other file is skipped and that file left alone.
        QFile foreign(dir.filePath(diagnosticsLogFileName(start, 3)));
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write("not ours");
        foreign.close();
        // Counters 0 to 2 are taken by the earlier saves and 3 by the foreign file, so this save
        // must move on to 4.
        const Saved fourth = save(diagnostics, dir.path());
        QCOMPARE(fourth.path, expectedPath(4));
        QCOMPARE(readAll(foreign.fileName()), QByteArray("not ours"));

        const QByteArray expected = header("FW version: ; Serial: ; Lane: ") + "\x01\x02\x03";
        // The files are read only after the last save, so a later save that touched an earlier
        // file would show up here too.
        for (const Saved& saved : {first, second, third, fourth}) {
            QCOMPARE(readAll(saved.path), expected);
        }
        // Saving does not consume the record.
        QCOMPARE(diagnostics.capturedBytes(), QByteArray("\x01\x02\x03"));
    }

    // Without a device the three values after the labels stay empty; with a device that has no
    // lane the text is "null". Firmware and serial are ignored in rows where hasDevice is false.
    void content_data() {
        QTest::addColumn<bool>("hasDevice");
        QTest::addColumn<qint64>("firmware");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("lane");  // -1: the record has no lane
        QTest::addColumn<QByteArray>("captured");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("no device, nothing captured")
            << false << qint64(0) << QString() << -1 << QByteArray()
            << header("FW version: ; Serial: ; Lane: ");
        QTest::newRow("device with lane")
            << true << qint64(258) << QStringLiteral("ET-0042") << 3 << QByteArray("\x10\x20")
            << header("FW version: 258; Serial: ET-0042; Lane: 3") + "\x10\x20";
        QTest::newRow("device without lane")
            << true << qint64(7) << QStringLiteral("A17") << -1 << QByteArray("x")
            << header("FW version: 7; Serial: A17; Lane: null") + "x";
        // Lane 0 is a real lane and must be printed as 0, which is why -1 marks a missing one. The
        // serial is expected as UTF-8.
        QTest::newRow("device with lane 0 and a non-ASCII serial")
            << true << qint64(1) << QStringLiteral("Тир-1") << 0 << QByteArray()
            << header("FW version: 1; Serial: " + QStringLiteral("Тир-1").toUtf8() + "; Lane: 0");
        QTest::newRow("binary bytes unchanged")
            << false << qint64(0) << QString() << -1 << allByteValues()
            << header("FW version: ; Serial: ; Lane: ") + allByteValues();
        QTest::newRow("capture larger than one write")
            << true << qint64(3) << QStringLiteral("S") << -1 << largeCapture()
            << header("FW version: 3; Serial: S; Lane: null") + largeCapture();
    }

    void content() {
        QFETCH(bool, hasDevice);
        QFETCH(qint64, firmware);
        QFETCH(QString, serial);
        QFETCH(int, lane);
        QFETCH(QByteArray, captured);
        QFETCH(QByteArray, expected);

        QTemporaryDir dir;
        AppDiagnostics diagnostics(QStringLiteral("26.3.0"), QStringLiteral("f7f9c775ac"));
        if (hasDevice) {
            // Starts without a lane; only a lane of 0 or more from the row fills it in.
            DiagnosticDeviceInfo device{firmware, serial, std::nullopt};
            if (lane >= 0) {
                device.laneNum = lane;
            }
            diagnostics.setLastDeviceInfo(device);
        }
        diagnostics.appendBytes(captured);

        const Saved saved = save(diagnostics, dir.path());
        QCOMPARE(saved.failure, QString());
        const QByteArray written = readAll(saved.path);
        // Sizes first, since a mismatch then prints two numbers. The contents are compared with
        // QVERIFY so that a failure does not try to print megabytes of binary data.
        QCOMPARE(written.size(), expected.size());
        QVERIFY(written == expected);
        QCOMPARE(diagnostics.capturedBytes(), captured);
    }

    void aResetStartsANewRecord() {
        QTemporaryDir dir;
        AppDiagnostics diagnostics(QStringLiteral("26.3.0"), QStringLiteral("f7f9c775ac"));
        diagnostics.appendBytes("old");
        const Saved before = save(diagnostics, dir.path());
        // Copied before the reset, because the reset gives the record a new start time.
        const QDateTime firstStart = diagnostics.startTime();

        // Names have whole seconds: let the clock move on before the new exercise.
        QTRY_VERIFY_WITH_TIMEOUT(
            QDateTime::currentSecsSinceEpoch() != firstStart.toSecsSinceEpoch(), 3000);
        // The reset must come after the wait. Within the same second both records would want the
        // same name, and the second file would get a counter instead of the plain name checked
        // below.
        diagnostics.reset();
        diagnostics.appendBytes("new");
        const Saved after = save(diagnostics, dir.path());

        QCOMPARE(after.path, QDir::toNativeSeparators(
                                 dir.filePath(diagnosticsLogFileName(diagnostics.startTime()))));
        QVERIFY(after.path != before.path);
        QCOMPARE(readAll(after.path), header("FW version: ; Serial: ; Lane: ") + "new");
        QCOMPARE(readAll(before.path), header("FW version: ; Serial: ; Lane: ") + "old");
    }

    void changesDuringALongWriteDoNotReachTheFile() {
        QTemporaryDir dir;
        AppDiagnostics diagnostics(QStringLiteral("26.3.0"), QStringLiteral("f7f9c775ac"));
        diagnostics.appendBytes(largeCapture());
        const QByteArray expected = header("FW version: ; Serial: ; Lane: ") + largeCapture();

        // The coroutine runs at once up to its first suspension, so the save is already under way
        // when this line returns. Were it finished here, the changes below would come too late to
        // prove anything.
        QCoro::Task<Saved> task = trySave(diagnostics, dir.path());
        // A capture this large is written in pieces with the event loop running between them.
        QVERIFY(!task.isReady());
        diagnostics.appendBytes("late");
        diagnostics.setLastDeviceInfo({9, QStringLiteral("late"), 1});
        diagnostics.reset();
        // Only now does the event loop run again and let the remaining pieces be written, after
        // the record has been appended to, given a device and reset.
        const Saved saved = QCoro::waitFor(std::move(task));

        QCOMPARE(saved.failure, QString());
        QVERIFY(readAll(saved.path) == expected);
    }

    void failures_data() {
        QTest::addColumn<QString>("folder");  // relative to a fresh temporary folder
        QTest::addColumn<QString>("textPart");
        QTest::newRow("folder does not exist") << QStringLiteral("missing") << "does not exist";
        QTest::newRow("folder is a file") << QStringLiteral("plain.txt") << "is not a folder";
        QTest::newRow("no folder known") << QString() << "No documents folder";
    }

    void failures() {
        QFETCH(QString, folder);
        QFETCH(QString, textPart);
        QTemporaryDir dir;
        // Made for each row: it is the file used in place of a folder in one row, and the single
        // entry the folder may hold at the end of all of them.
        QFile plain(dir.filePath(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        AppDiagnostics diagnostics(QStringLiteral("26.3.0"), QStringLiteral("f7f9c775ac"));
        diagnostics.appendBytes(allByteValues());

        // An empty row must pass an empty string as it is. Joined with dir.filePath() it would
        // name the temporary folder itself, where saving works.
        const Saved saved = save(diagnostics, folder.isEmpty() ? QString() : dir.filePath(folder));
        QCOMPARE(saved.path, QString());
        QVERIFY2(saved.failure.contains(textPart), qPrintable(saved.failure));
        if (!folder.isEmpty()) {
            QVERIFY2(saved.failure.contains(QDir::toNativeSeparators(dir.filePath(folder))),
                     qPrintable(saved.failure));
        }
        QCOMPARE(diagnostics.capturedBytes(), allByteValues());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"plain.txt"});
    }

    void aWriteErrorFailsAndLeavesNoPartialFile() {
#ifdef Q_OS_UNIX
        // A file size limit makes the write fail part way, as a full disk would.
        QTemporaryDir dir;
        AppDiagnostics diagnostics(QStringLiteral("26.3.0"), QStringLiteral("f7f9c775ac"));
        diagnostics.appendBytes(largeCapture());

        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // Going over the limit raises SIGXFSZ, whose default action ends the process. It is
        // ignored before the limit is lowered, so that the write returns an error instead.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        // Only the soft limit is lowered, since a process without privileges could not raise the
        // hard one again. 64 KiB is far below the 2.5 MiB capture, so the write is bound to fail.
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const Saved saved = save(diagnostics, dir.path());
        // Put back before the checks, because a failing check leaves the function at once and
        // would keep the limit for the whole process.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);

        QCOMPARE(saved.path, QString());
        QVERIFY2(saved.failure.contains(QStringLiteral("could not be written")),
                 qPrintable(saved.failure));
        QVERIFY2(saved.failure.contains(diagnosticsLogFileName(diagnostics.startTime())),
                 qPrintable(saved.failure));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(diagnostics.capturedBytes(), largeCapture());
#else
        QSKIP("Needs a file size limit, which only Unix systems offer");
#endif
    }
};

QTEST_MAIN(TestDiagnosticsLog)
#include "test_diagnostics_log.moc"
