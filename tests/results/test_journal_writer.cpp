// The journal writer when the disk says no: nothing is lost while the program runs, the failure
// is told once and the recovery too, and the file ends up holding every event in order with a
// valid chain. Also the session that a crash interrupted, going on in its file.
#include <sys/resource.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <mutex>

#include "results/journal_format.h"
#include "results/journal_index.h"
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

// Every health the writer reported, in order.
struct HealthLog {
    std::mutex mutex;
    std::vector<JournalHealth> seen;

    JournalWriter::HealthCallback callback() {
        return [this](const JournalHealth& health) {
            std::lock_guard lock(mutex);
            seen.push_back(health);
        };
    }
    std::vector<JournalHealth> all() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

// The states of a known session, recorded one by one; from `from` to `to` (exclusive).
void recordRange(SessionRecorder& recorder, const std::vector<SessionState>& states,
                 std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < std::min(to, states.size()); ++i) {
        recorder.record(SessionHolderState{states[i]});
    }
}

QString onlyJournalFile(const QString& folder) {
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.jsonl")});
    return files.size() == 1 ? QDir(folder).filePath(files.front()) : QString();
}

// The file holds the whole known session, every line chained, nothing torn.
void verifyWholeSession(const QString& path, const std::vector<SessionState>& states) {
    const JournalFile file = readJournalFile(path);
    QVERIFY(!file.edited);
    QVERIFY(!file.tornTail);
    QCOMPARE(file.sessions.size(), std::size_t(1));
    QVERIFY(rebuildSession(file.sessions.front(), airRifle()) == states.back());
}

// A limit on the size of files this process writes, lifted again when it goes. Writing past
// it fails with EFBIG (the signal it would send is ignored here), as for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limited = m_before;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { lift(); }
    void lift() { setrlimit(RLIMIT_FSIZE, &m_before); }

private:
    rlimit m_before{};
};

}  // namespace

class TestJournalWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A folder that cannot be made (a file stands where it should be), from the first event:
    // the writer says why, keeps every event, and writes them all once the folder can be made.
    void folderThatCannotBeMadeFromTheStart() {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        QFile(blocker).open(QIODevice::WriteOnly);
        const QString folder = blocker + QStringLiteral("/journal");
        const std::vector<SessionState> states = test::knownSessionStates(airRifle(), 6);
        HealthLog health;
        JournalWriter writer(folder, health.callback());
        SessionRecorder recorder(writer, [] { return QStringLiteral("ET 1"); });
        recordRange(recorder, states, 0, states.size() - 1);
        QTRY_VERIFY(!writer.health().saving);
        QVERIFY2(writer.health().reason.contains(QStringLiteral("Not a directory")),
                 qPrintable(writer.health().reason));
        QVERIFY(!QFileInfo::exists(folder));

        QVERIFY(QFile::remove(blocker));
        // The next shot tries the queue again, in order.
        recordRange(recorder, states, states.size() - 1, states.size());
        QTRY_VERIFY(writer.health().saving);
        writer.waitUntilWritten();
        verifyWholeSession(onlyJournalFile(folder), states);
        // Told once that it failed, once that it works again.
        const std::vector<JournalHealth> seen = health.all();
        QCOMPARE(seen.size(), std::size_t(2));
        QVERIFY(!seen[0].saving);
        QVERIFY(seen[1].saving);
    }

    // The disk refuses in the middle of a session (a file size limit stands for a full disk):
    // the lines that fail wait, nothing half-written stays in the file, and once writing works
    // again, even without a new event, the file holds every event in order.
    void writesFailInTheMiddleOfASession() {
        QTemporaryDir dir;
        const std::vector<SessionState> states = test::knownSessionStates(airRifle(), 8);
        const std::size_t half = states.size() / 2;
        HealthLog health;
        JournalWriter writer(dir.path(), health.callback());
        SessionRecorder recorder(writer, {});
        recordRange(recorder, states, 0, half);
        writer.waitUntilWritten();
        QVERIFY(writer.health().saving);
        const QString path = onlyJournalFile(dir.path());
        const qint64 before = QFileInfo(path).size();
        {
            FileSizeLimit limit(static_cast<rlim_t>(before + 100));
            recordRange(recorder, states, half, states.size());
            QTRY_VERIFY(!writer.health().saving);
            QVERIFY2(
                writer.health().reason.contains(QStringLiteral("too large"), Qt::CaseInsensitive),
                qPrintable(writer.health().reason));
            // What failed left nothing behind: the file reads as the lines before it.
            const JournalFile partial = readJournalFile(path);
            QVERIFY(!partial.edited);
            QVERIFY(!partial.tornTail);
        }
        // The writer tries again by itself.
        QTRY_VERIFY_WITH_TIMEOUT(writer.health().saving,
                                 3 * JournalWriter::kRetryInterval.count() + 5000);
        writer.waitUntilWritten();
        verifyWholeSession(path, states);
    }

    // The file is removed while its session goes on: the next line makes it again with every
    // line of the session.
    void removedFileIsWrittenAgain() {
        QTemporaryDir dir;
        const std::vector<SessionState> states = test::knownSessionStates(airRifle(), 5);
        JournalWriter writer(dir.path());
        SessionRecorder recorder(writer, {});
        recordRange(recorder, states, 0, states.size() - 2);
        writer.waitUntilWritten();
        const QString path = onlyJournalFile(dir.path());
        QVERIFY(QFile::remove(path));
        recordRange(recorder, states, states.size() - 2, states.size());
        writer.waitUntilWritten();
        QVERIFY(writer.health().saving);
        verifyWholeSession(path, states);
    }

    // Which session a new start takes up: only the newest, unended, unedited one whose last
    // line is less than the limit old. A torn last line is cut off when it goes on.
    void interruptedSessionGoesOnInItsFile() {
        QTemporaryDir dir;
        const std::vector<SessionState> states = test::knownSessionStates(airRifle(), 4);
        std::string text;
        std::string hash;
        std::vector<JournalEvent> events =
            journalEventsBetween(std::nullopt, states.back(), QStringLiteral("ET 7"), 1000);
        for (const JournalEvent& event : events) {
            text += journalLine(event, hash, hash);
        }
        const QString path = dir.filePath(QStringLiteral("session-20261216-090000-000.jsonl"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(text) + "{\"type\":\"sh");
        file.close();

        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(!interruptedSession(dir.path(), now.addSecs(2 * 60 * 60), 60 * 60 * 1000));
        auto interrupted = interruptedSession(dir.path(), now, 60 * 60 * 1000);
        QVERIFY(interrupted.has_value());
        QVERIFY(interrupted->file.tornTail);
        QCOMPARE(interrupted->session.start.device, QStringLiteral("ET 7"));
        const SessionState rebuilt = rebuildSession(interrupted->session, airRifle());
        QVERIFY(rebuilt == states.back());

        SessionState next = rebuilt;
        next.session = addShot(next, ShotEvent{0.5, 0.5, 77}, 4.5, ScoreResult{false, 10.4});
        {
            JournalWriter writer(dir.path());
            SessionRecorder recorder(writer, {});
            const JournalFile& read = interrupted->file;
            recorder.resume(
                rebuilt, JournalResume{read.path, read.lastHash, read.completeBytes, read.events},
                QStringLiteral("ET 7"));
            recorder.record(SessionHolderState{rebuilt});
            recorder.record(SessionHolderState{next});
        }
        const JournalFile after = readJournalFile(path);
        QVERIFY(!after.edited);
        QVERIFY(!after.tornTail);
        QCOMPARE(after.sessions.size(), std::size_t(1));
        QVERIFY(after.sessions.front().endedAt.has_value());
        SessionState ended = rebuildSession(after.sessions.front(), airRifle());
        QVERIFY(ended == next);

        // Ended now: nothing to take up; an edited one neither.
        QVERIFY(!interruptedSession(dir.path(), now, 60 * 60 * 1000));
    }

    // A session that began before its device was known records the device once it is; its
    // start is its first shot's moment, not the moment the face was chosen.
    void deviceAndStartAreTheFirstShots() {
        QTemporaryDir dir;
        const std::vector<SessionState> states = test::knownSessionStates(airRifle(), 2);
        QString device;
        qint64 firstShotAt = 0;
        {
            JournalWriter writer(dir.path());
            SessionRecorder recorder(writer, [&device] { return device; });
            recorder.record(SessionHolderState{states[0]});
            recorder.record(SessionHolderState{states[1]});
            recorder.setDevice(QStringLiteral("Lane 3"));
            QTest::qSleep(20);
            firstShotAt = QDateTime::currentMSecsSinceEpoch();
            recorder.record(SessionHolderState{states[2]});
            recorder.setDevice(QStringLiteral("ET 0011AABB"));
            recordRange(recorder, states, 3, states.size());
        }
        const JournalFile file = readJournalFile(onlyJournalFile(dir.path()));
        QVERIFY(!file.edited);
        QCOMPARE(file.sessions.size(), std::size_t(1));
        QVERIFY(file.sessions.front().start.startedAt >= firstShotAt);
        QCOMPARE(file.sessions.front().start.device, QStringLiteral("ET 0011AABB"));
        const auto* start = std::get_if<JournalSessionStart>(&file.events.front());
        QVERIFY(start);
        QCOMPARE(start->device, QStringLiteral("Lane 3"));
    }

    // A file cut at a line's end reads like a crash without the index; the index knows what
    // the writer wrote and calls it edited.
    void cutFileReadsEditedWithTheIndex() {
        QTemporaryDir dir;
        {
            JournalWriter writer(dir.path());
            SessionRecorder recorder(writer, {});
            const std::vector<SessionState> states = test::knownSessionStates(airRifle(), 5);
            recordRange(recorder, states, 0, states.size());
        }
        const QString path = onlyJournalFile(dir.path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        const qsizetype lastLine = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
        QVERIFY(file.resize(lastLine));
        file.close();

        QCOMPARE(listJournal(dir.path()).front().edited, false);
        JournalIndex index(dir.path());
        QVERIFY(index.isOpen());
        QCOMPARE(listJournal(dir.path(), &index).front().edited, true);
    }

    // The index only speeds the list up: a second listing reads from it and gives the same
    // entries, a changed file is read again, and a damaged index is made again.
    void indexGivesWhatTheFilesSay() {
        QTemporaryDir dir;
        for (int shots : {3, 5}) {
            JournalWriter writer(dir.path());
            SessionRecorder recorder(writer, {});
            const std::vector<SessionState> states = test::knownSessionStates(airRifle(), shots);
            recordRange(recorder, states, 0, states.size());
            writer.waitUntilWritten();
            QTest::qSleep(2);
        }
        const std::vector<JournalEntry> plain = listJournal(dir.path());
        QCOMPARE(plain.size(), std::size_t(2));
        {
            JournalIndex index(dir.path());
            QCOMPARE(listJournal(dir.path(), &index), plain);
            QCOMPARE(listJournal(dir.path(), &index), plain);
            QVERIFY(index
                        .entries(QFileInfo(plain[0].path).fileName(),
                                 QFileInfo(plain[0].path).size(),
                                 QFileInfo(plain[0].path).lastModified().toMSecsSinceEpoch())
                        .has_value());
        }
        // Damaged: garbage where the database was.
        const QString database = QDir(dir.path()).filePath(JournalIndex::kFileName);
        for (const QString& part : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile::remove(database + part);
        }
        QFile damaged(database);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(4096, '\x5a'));
        damaged.close();
        JournalIndex again(dir.path());
        QVERIFY(again.isOpen());
        QCOMPARE(listJournal(dir.path(), &again), plain);
    }
};

QTEST_MAIN(TestJournalWriter)
#include "test_journal_writer.moc"
