#include <sys/stat.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <string>

#include "results/journal_format.h"
#include "results/journal_store.h"
#include "results/journal_writer.h"
#include "results/results_fixture.h"
#include "results/session_recorder.h"

using namespace tavik;

namespace {

const TargetRef& airRifle() {
    static const TargetRef target = test::shippedCatalogue().findByUuid(test::kAirRifleUuid);
    return target;
}

// Records the states as the holder would publish them and waits until they are on the disk.
QString recordStates(const QString& folder, const std::vector<SessionState>& states) {
    JournalWriter writer(folder);
    {
        SessionRecorder recorder(writer, [] { return QStringLiteral("ET 0011AABB"); });
        for (const SessionState& state : states) {
            recorder.record(SessionHolderState{state});
        }
    }
    writer.waitUntilWritten();
    return writer.currentFile();
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

JournalEvents parse(const QByteArray& bytes) {
    return parseJournal(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// The face the kill test's child shoots on: a face of its own, so that the child starts
// quicker without loading the catalogue.
const TargetRef& childFace() {
    static const TargetRef face = [] {
        auto made = std::make_shared<TargetDefinition>();
        made->uuid = QStringLiteral("00000000-0000-4000-8000-0000000000ce");
        made->name = QStringLiteral("Child face");
        made->defaultShotsPerSerie = 10;
        return made;
    }();
    return face;
}

// The child's session after its shot at `time` (1, 2, 3 …): the match starts after three
// sighting shots; shots are numbered as the program numbers them (the match from 1).
SessionState childShot(SessionState state, std::int64_t time) {
    if (time == 4) {
        state = startMatch(state).second;
    }
    const double x = static_cast<double>(time % 23) - 11.0;
    const std::int64_t number = time < 4 ? time : time - 3;
    state.session =
        addShot(state, test::scored(time, x, 1.0, 9.5, number, false, ShotDirection::left), 4.5,
                std::nullopt);
    return state;
}

// The child of the kill test: shoots a session, one shot at a time, and says on its standard
// output that a shot's line is on the disk before it fires the next.
int runJournalChild(const QString& folder) {
    JournalWriter writer(folder);
    SessionRecorder recorder(writer, [] { return QStringLiteral("child"); });
    SessionState state{newSession(childFace()), false};
    recorder.record(SessionHolderState{state});
    for (std::int64_t time = 1; time < 1'000'000; ++time) {
        state = childShot(state, time);
        recorder.record(SessionHolderState{state});
        writer.waitUntilWritten();
        std::printf("shot %lld\n", static_cast<long long>(time));
        std::fflush(stdout);
    }
    return 0;
}

// A line of the journal with any body, chained to previousHash as the writer chains.
QByteArray chainedLine(const QByteArray& body, QByteArray& previousHash) {
    QCryptographicHash sha(QCryptographicHash::Sha256);
    sha.addData(previousHash);
    sha.addData(body);
    previousHash = sha.result().toHex();
    return body.left(body.size() - 1) + ",\"hash\":\"" + previousHash + "\"}\n";
}

}  // namespace

class TestJournal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every kind of line reads back as written, including what JSON cannot say directly
    // (NaN positions) and text beyond ASCII.
    void linesReadBackAsWritten() {
        Shot miss;
        miss.x = std::nan("");
        miss.y = std::nan("");
        miss.number = 4;
        miss.caliber = 5.6;
        Shot hit{-1.5, 2.25, 123456, 10.4, 7, true, ShotDirection::downLeft, 4.5};
        hit.arrivedAt = 1765870001250;
        const std::vector<JournalEvent> events{
            JournalSessionStart{1765870000123, QStringLiteral("uuid"),
                                QStringLiteral("Винтовка 10 м"), QStringLiteral("Lane 3"),
                                QStringLiteral("Анна \"A\" Koval"), 17},
            JournalShot{0, false, miss},
            JournalMatchStart{1765870001000, 1},
            JournalShot{1, true, hit},
            JournalShooterChange{1765870002000, std::nullopt, std::nullopt},
            JournalDeviceChange{1765870002500, QStringLiteral("ET 0011AABB")},
            JournalSessionEnd{1765870003000},
        };
        std::string text;
        std::string hash;
        for (const JournalEvent& event : events) {
            text += journalLine(event, hash, hash);
        }
        const JournalEvents read = parseJournal(text);
        QVERIFY(!read.edited);
        QVERIFY(!read.tornTail);
        QVERIFY(read.events == events);
    }

    void wrongLinesAreEditsNeverFailures_data() {
        QTest::addColumn<QByteArray>("body");
        const QByteArray shot =
            R"({"type":"shot","series":0,"match":false,"number":2,"time":5,"x":1.5,"y":-2.0,)"
            R"("score":9.8,"innerTen":false,"direction":"upLeft","caliber":4.5})";
        const auto with = [&shot](const char* key, const char* value) {
            QByteArray changed = shot;
            const QByteArray member = QByteArray("\"") + key + "\":";
            const qsizetype at = changed.indexOf(member) + member.size();
            qsizetype end = at;
            int depth = 0;
            while (end < changed.size() &&
                   !((changed[end] == ',' || changed[end] == '}') && depth == 0)) {
                depth += changed[end] == '[' ? 1 : changed[end] == ']' ? -1 : 0;
                ++end;
            }
            return changed.replace(at, end - at, value);
        };
        QTest::newRow("inner ten a number") << with("innerTen", "1");
        QTest::newRow("match a number") << with("match", "0");
        QTest::newRow("type null") << with("type", "null");
        QTest::newRow("type a list") << with("type", "[1,2]");
        QTest::newRow("type unknown") << with("type", R"("photo")");
        QTest::newRow("score missing") << QByteArray(shot).replace(R"("score":9.8,)", "");
        QTest::newRow("score a string") << with("score", R"("9.8")");
        QTest::newRow("score above 10.9") << with("score", "11.5");
        QTest::newRow("score below 0") << with("score", "-0.1");
        QTest::newRow("calibre 0") << with("caliber", "0");
        QTest::newRow("calibre below 0") << with("caliber", "-4.5");
        QTest::newRow("x beyond 10 m") << with("x", "10000.5");
        QTest::newRow("y 1e300") << with("y", "1e300");
        QTest::newRow("number 1e300") << with("number", "1e300");
        QTest::newRow("number a fraction") << with("number", "2.5");
        QTest::newRow("series negative") << with("series", "-1");
        QTest::newRow("series beyond int64") << with("series", "9223372036854775808");
        QTest::newRow("direction unknown") << with("direction", R"("sideways")");
        const auto arrival = [&shot](const char* value) {
            return QByteArray(shot).replace(R"("time":5,)",
                                            QByteArray(R"("time":5,"arrivedAt":)") + value + ",");
        };
        QTest::newRow("arrival a string") << arrival(R"("noon")");
        QTest::newRow("arrival 0") << arrival("0");
        QTest::newRow("arrival null") << arrival("null");
        QTest::newRow("arrival beyond the year 9999") << arrival("253402300800000");
        QTest::newRow("not an object") << QByteArray("[1,2,3]");
        QTest::newRow("start time a string")
            << QByteArray(R"({"type":"match","at":"noon","series":1})");
        QTest::newRow("match time 1e300")
            << QByteArray(R"({"type":"match","at":1e300,"series":1})");
        QTest::newRow("match series 0") << QByteArray(R"({"type":"match","at":5,"series":0})");
        QTest::newRow("shooter name a number")
            << QByteArray(R"({"type":"shooter","at":5,"shooterName":5,"shooterNumber":null})");
        QTest::newRow("shooter number a fraction")
            << QByteArray(R"({"type":"shooter","at":5,"shooterName":null,"shooterNumber":1.5})");
        QTest::newRow("end time negative") << QByteArray(R"({"type":"end","at":-5})");
        QTest::newRow("device a list") << QByteArray(R"({"type":"device","at":5,"device":[]})");
        QTest::newRow("start of version 2")
            << QByteArray(R"({"type":"start","version":2,"startedAt":1,"targetUuid":"u",)"
                          R"("face":"f","device":"","shooterName":null,"shooterNumber":null})");
    }

    // A shot line written before the program kept the arrival has no "arrivedAt": it reads and
    // verifies as before, its arrival unknown; a line written now for an unknown arrival is
    // that same line.
    void shotLinesWithoutArrivalReadAsBefore() {
        std::string text;
        std::string hash;
        text += journalLine(
            JournalSessionStart{1765870000123, QStringLiteral("uuid"), QStringLiteral("face"),
                                QString(), std::nullopt, std::nullopt},
            hash, hash);
        QByteArray chained = QByteArray::fromStdString(hash);
        text += chainedLine(
                    R"({"type":"shot","series":0,"match":false,"number":2,"time":5,"x":1.5,)"
                    R"("y":-2.0,"score":9.8,"innerTen":false,"direction":"upLeft","caliber":4.5})",
                    chained)
                    .toStdString();
        const Shot unknown{0.5, 0.5, 6, 10.1, 3, false, ShotDirection::downRight, 4.5};
        const std::string unknownLine =
            journalLine(JournalShot{0, false, unknown}, chained.toStdString(), hash);
        QVERIFY(unknownLine.find("arrivedAt") == std::string::npos);
        text += unknownLine;

        const JournalEvents read = parseJournal(text);
        QVERIFY(!read.edited);
        QCOMPARE(read.events.size(), std::size_t(3));
        const Shot old{1.5, -2.0, 5, 9.8, 2, false, ShotDirection::upLeft, 4.5};
        QVERIFY(read.events[1] == JournalEvent(JournalShot{0, false, old}));
        QVERIFY(read.events[2] == JournalEvent(JournalShot{0, false, unknown}));
    }

    // A hand-edited line with a correct chain but a wrong member is not a journal line: it is
    // counted as an edit and skipped, the lines around it still read, and nothing throws.
    void wrongLinesAreEditsNeverFailures() {
        QFETCH(QByteArray, body);
        std::string text;
        std::string hash;
        text += journalLine(
            JournalSessionStart{1765870000123, QStringLiteral("uuid"), QStringLiteral("face"),
                                QString(), std::nullopt, std::nullopt},
            hash, hash);
        QByteArray chained = QByteArray::fromStdString(hash);
        const QByteArray bad = chainedLine(body, chained);
        text += bad.toStdString();
        Shot next{1.0, 1.0, 9, 10.1, 3, false, ShotDirection::upRight, 4.5};
        text += journalLine(JournalShot{0, false, next}, chained.toStdString(), hash);
        const JournalEvents read = parseJournal(text);
        QVERIFY(read.edited);
        QCOMPARE(read.events.size(), std::size_t(2));
        QVERIFY(std::holds_alternative<JournalShot>(read.events.back()));
    }

    // Whatever lies in the folder, the list says what it is and never fails: a session, a
    // folder, an empty file, bytes of another kind, a file over the limit, a link to nothing
    // and a pipe (which would wait for ever if it were opened).
    void listingSaysWhyAFileGivesNoSession() {
        QTemporaryDir dir;
        const QString good = recordStates(dir.path(), test::knownSessionStates(airRifle(), 2));
        QVERIFY(!good.isEmpty());
        const QDir folder(dir.path());
        QVERIFY(folder.mkdir(QStringLiteral("folder.jsonl")));
        writeAll(folder.filePath(QStringLiteral("empty.jsonl")), {});
        writeAll(folder.filePath(QStringLiteral("picture.jsonl")),
                 QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n", 18));
        QFile large(folder.filePath(QStringLiteral("large.jsonl")));
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(kMaxJournalFileBytes + 1));
        large.close();
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("missing")),
                            folder.filePath(QStringLiteral("dangling.jsonl"))));
        QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.jsonl"))), 0600),
                 0);

        const std::vector<JournalEntry> list = listJournal(dir.path());
        QMap<QString, JournalEntry> byName;
        for (const JournalEntry& entry : list) {
            byName.insert(QFileInfo(entry.path).fileName(), entry);
        }
        QCOMPARE(byName.size(), 7);
        QVERIFY(byName.value(QFileInfo(good).fileName()).readable());
        QCOMPARE(byName.value(QStringLiteral("folder.jsonl")).problem, JournalProblem::notAFile);
        QCOMPARE(byName.value(QStringLiteral("pipe.jsonl")).problem, JournalProblem::notAFile);
        QCOMPARE(byName.value(QStringLiteral("empty.jsonl")).problem, JournalProblem::noSession);
        QCOMPARE(byName.value(QStringLiteral("picture.jsonl")).problem, JournalProblem::noSession);
        QCOMPARE(byName.value(QStringLiteral("large.jsonl")).problem, JournalProblem::tooLarge);
        const JournalEntry dangling = byName.value(QStringLiteral("dangling.jsonl"));
        QCOMPARE(dangling.problem, JournalProblem::cannotRead);
        QVERIFY2(!dangling.problemDetail.isEmpty(), "the system's reason is kept");
    }

    // The whole path: the states a session goes through, recorded, written by the writer's
    // thread, read back and replayed, give the session the screens showed.
    void recordedSessionRebuildsAsShown() {
        QTemporaryDir dir;
        const std::vector<SessionState> states = test::knownSessionStates(airRifle(), 14);
        const QString path = recordStates(dir.path(), states);
        QVERIFY(!path.isEmpty());

        const JournalFile file = readJournalFile(path);
        QVERIFY(!file.edited);
        QVERIFY(!file.tornTail);
        QCOMPARE(file.sessions.size(), std::size_t(1));
        const RecordedSession& recorded = file.sessions.front();
        QCOMPARE(recorded.start.device, QStringLiteral("ET 0011AABB"));
        QCOMPARE(recorded.start.faceName, airRifle()->name);
        QVERIFY(recorded.endedAt.has_value());
        QCOMPARE(recorded.shooterName, std::optional(QStringLiteral("Анна Koval")));
        // Sighting, series 1 (10 shots) and series 2 (4 shots).
        QCOMPARE(recorded.series.size(), std::size_t(3));
        QCOMPARE(recorded.matchSeriesCount(), std::int64_t(2));

        const SessionState rebuilt = rebuildSession(recorded, airRifle());
        QVERIFY(rebuilt == states.back());
        QCOMPARE(rebuilt.session.matchSeries->totals, states.back().session.matchSeries->totals);

        const std::vector<JournalEntry> list = listJournal(dir.path());
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list.front().seriesCount, std::int64_t(2));
        QCOMPARE(list.front().shotCount, std::int64_t(17));
        QCOMPARE(list.front().matchTotals, states.back().session.matchSeries->totals);
        QVERIFY(list.front().ended);
    }

    // A restart or a second match start: each session with shots gets its own file, the list
    // shows the newest first, and a second match start restarts the match aggregate. A session
    // replaced before its first shot leaves no file.
    void sessionsGetTheirOwnFilesNewestFirst() {
        QTemporaryDir dir;
        std::vector<SessionState> states = test::knownSessionStates(airRifle(), 3);
        // The match started again: a new aggregate, numbering from 1, its start read back too.
        SessionState again = startMatch(states.back(), test::kKnownSessionStart + 900000).second;
        states.push_back(again);
        again.session =
            addShot(again, test::scored(99000, 0.1, 0.1, 10.0, 1, false, ShotDirection::upRight),
                    4.5, std::nullopt);
        states.push_back(again);
        const SessionState first = states.back();
        // A restart: the controller publishes a fresh session keeping the shooter; one shot.
        SessionState fresh{withShooterDataOf(newSession(airRifle()), first.session), false};
        states.push_back(fresh);
        fresh.session =
            addShot(fresh, test::scored(100000, 0.0, 0.0, 10.9, 1, true, ShotDirection::center),
                    4.5, std::nullopt);
        states.push_back(fresh);
        // Restarted again, and the program closes before a shot.
        states.push_back(SessionState{newSession(airRifle()), false});
        {
            JournalWriter writer(dir.path());
            SessionRecorder recorder(writer, {});
            for (const SessionState& state : states) {
                recorder.record(SessionHolderState{state});
                // Names carry the start to the millisecond; keep the sessions apart.
                QTest::qSleep(2);
            }
        }
        const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.jsonl")});
        QCOMPARE(files.size(), 2);
        const std::vector<JournalEntry> list = listJournal(dir.path());
        QCOMPARE(list.size(), std::size_t(2));
        QVERIFY(list[0].startedAt > list[1].startedAt);
        QCOMPARE(list[0].shotCount, std::int64_t(1));
        QCOMPARE(list[0].shooterName, std::optional(QStringLiteral("Анна Koval")));
        QVERIFY(!list[0].matchTotals.has_value());
        QCOMPARE(list[1].shotCount, std::int64_t(7));
        QCOMPARE(list[1].matchTotals->decimalSum, 10.0);
        QVERIFY(list[0].ended && list[1].ended);

        const JournalFile older = readJournalFile(list[1].path);
        QVERIFY(rebuildSession(older.sessions.front(), airRifle()) == first);

        QVERIFY(deleteJournalFile(list[0].path));
        QCOMPARE(listJournal(dir.path()).size(), std::size_t(1));
    }

    // A journal cut anywhere inside its last line (a write the kill interrupted) reads as the
    // lines before it, with the tail reported and nothing taken for an edit.
    void tornTailIsSkipped() {
        QTemporaryDir dir;
        const QByteArray whole =
            readAll(recordStates(dir.path(), test::knownSessionStates(airRifle(), 2)));
        const JournalEvents complete = parse(whole);
        const qsizetype lastStart = whole.lastIndexOf('\n', whole.size() - 2) + 1;
        for (qsizetype cut = lastStart + 1; cut < whole.size(); ++cut) {
            const JournalEvents read = parse(whole.left(cut));
            QVERIFY2(read.tornTail, qPrintable(QString::number(cut)));
            QVERIFY(!read.edited);
            QCOMPARE(read.events.size(), complete.events.size() - 1);
        }
    }

    void changedJournalIsMarkedEdited_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("a shot's score") << "score";
        QTest::newRow("a line removed") << "remove";
        QTest::newRow("two lines swapped") << "swap";
        QTest::newRow("a line added") << "add";
        QTest::newRow("a hash removed") << "unhash";
    }

    // One changed shot (or line) marks the session edited; the lines still read.
    void changedJournalIsMarkedEdited() {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = recordStates(dir.path(), test::knownSessionStates(airRifle(), 5));
        QVERIFY(!readJournalFile(path).edited);
        QList<QByteArray> lines = readAll(path).split('\n');
        lines.removeLast();  // after the final newline
        const auto shotLine = [&lines](int nth) {
            int seen = 0;
            for (int i = 0; i < lines.size(); ++i) {
                if (lines[i].contains("\"type\":\"shot\"") && ++seen == nth) {
                    return i;
                }
            }
            return -1;
        };
        const int fourth = shotLine(4);
        QVERIFY(fourth > 0);
        if (change == QLatin1String("score")) {
            QByteArray& line = lines[fourth];
            const qsizetype at = line.indexOf("\"score\":") + 8;
            line.replace(at, line.indexOf(',', at) - at, "10.9");
        } else if (change == QLatin1String("remove")) {
            lines.removeAt(fourth);
        } else if (change == QLatin1String("swap")) {
            lines.swapItemsAt(fourth, fourth + 1);
        } else if (change == QLatin1String("add")) {
            lines.insert(fourth, lines[fourth]);
        } else {
            lines[fourth] = lines[fourth].left(lines[fourth].indexOf(",\"hash\"")) + '}';
        }
        writeAll(path, lines.join('\n') + '\n');

        const JournalFile file = readJournalFile(path);
        QVERIFY(file.edited);
        QVERIFY(!file.tornTail);
        QCOMPARE(file.sessions.size(), std::size_t(1));
        const std::vector<JournalEntry> list = listJournal(dir.path());
        QCOMPARE(list.size(), std::size_t(1));
        QVERIFY(list.front().edited);
        // The printed sheet says so too.
        const std::optional<ResultSheet> sheet =
            resultSheetOf(file, file.sessions.front(), test::shippedCatalogue());
        QVERIFY(sheet.has_value());
        QVERIFY(sheet->edited);
        QVERIFY(!sheet->unfinished);
    }

    // A writer killed at random moments loses no shot whose write returned: the child reports
    // each shot after its line is on the disk, and the journal holds every reported shot, in
    // order, and at most the one it was writing when it died.
    void killedWriterLosesNoReportedShot() {
        constexpr int kRounds = 50;
        int torn = 0;
        int unreported = 0;
        for (int round = 0; round < kRounds; ++round) {
            QTemporaryDir dir;
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--journal-child"), dir.path()});
            QVERIFY(child.waitForStarted(10000));
            // Wait for the first reported shot, then kill at a random moment after it.
            QVERIFY(child.waitForReadyRead(10000));
            QVERIFY2(child.state() == QProcess::Running, "the child stopped on its own");
            QTest::qSleep(static_cast<int>(QRandomGenerator::global()->bounded(1, 40)));
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            std::int64_t reported = 0;
            for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
                if (line.startsWith("shot ")) {
                    const std::int64_t time = line.mid(5).toLongLong();
                    QCOMPARE(time, reported + 1);
                    reported = time;
                }
            }
            QVERIFY(reported >= 1);

            const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.jsonl")});
            QCOMPARE(files.size(), 1);
            const JournalFile file = readJournalFile(QDir(dir.path()).filePath(files.front()));
            QVERIFY(!file.edited);
            QCOMPARE(file.sessions.size(), std::size_t(1));
            QVERIFY(!file.sessions.front().endedAt.has_value());
            const std::vector<Shot> shots = file.sessions.front().allShots();
            QVERIFY2(static_cast<std::int64_t>(shots.size()) >= reported,
                     qPrintable(QStringLiteral("%1 shots on disk, %2 reported")
                                    .arg(shots.size())
                                    .arg(reported)));
            QVERIFY(static_cast<std::int64_t>(shots.size()) <= reported + 1);
            for (std::size_t i = 0; i < shots.size(); ++i) {
                QCOMPARE(shots[i].time, static_cast<std::int64_t>(i) + 1);
                QCOMPARE(shots[i].x, static_cast<double>((i + 1) % 23) - 11.0);
            }
            torn += file.tornTail ? 1 : 0;
            unreported += static_cast<std::int64_t>(shots.size()) > reported ? 1 : 0;

            // Started again: the interrupted session is the one the child shot, to the last
            // shot on the disk, and goes on in its file.
            auto interrupted =
                interruptedSession(dir.path(), QDateTime::currentDateTime(), 60 * 60 * 1000);
            QVERIFY(interrupted.has_value());
            SessionState expected{newSession(childFace()), false};
            for (std::size_t time = 1; time <= shots.size(); ++time) {
                expected = childShot(expected, static_cast<std::int64_t>(time));
            }
            const SessionState rebuilt = rebuildSession(interrupted->session, childFace());
            QVERIFY(rebuilt == expected);
            QCOMPARE(rebuilt.isMatch, shots.size() >= 4);
            {
                JournalWriter writer(dir.path());
                SessionRecorder recorder(writer, {});
                JournalFile& read = interrupted->file;
                recorder.resume(
                    rebuilt,
                    JournalResume{read.path, read.lastHash, read.completeBytes, read.events},
                    QStringLiteral("child"));
                SessionState next = rebuilt;
                next.session =
                    addShot(next, ShotEvent{0.0, 0.0, 999999}, 4.5, ScoreResult{true, 10.9});
                recorder.record(SessionHolderState{next});
                const std::size_t earlier = rebuilt.isMatch
                                                ? rebuilt.session.matchSeries->shots.size()
                                                : rebuilt.session.shots.size();
                QCOMPARE(next.session.shots.back().number, static_cast<std::int64_t>(earlier) + 1);
                writer.waitUntilWritten();
            }
            const JournalFile after = readJournalFile(interrupted->file.path);
            QVERIFY(!after.edited);
            QVERIFY(!after.tornTail);
            QCOMPARE(after.sessions.size(), std::size_t(1));
            QCOMPARE(after.sessions.front().shotCount(), shots.size() + 1);
            QVERIFY(after.sessions.front().endedAt.has_value());
        }
        qInfo("%d of %d rounds had a torn last line, %d a shot written but not yet reported", torn,
              kRounds, unreported);
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--journal-child") == 0) {
        QCoreApplication app(argc, argv);
        return runJournalChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestJournal test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_journal.moc"
