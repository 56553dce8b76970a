#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "results/journal_format.h"
#include "results/result_sheet_pdf.h"
#include "session/session_types.h"
#include "targets/target_definition.h"

namespace tavik {

class JournalIndex;
class TargetCatalogue;

// The journal as the program reads it back: the sessions of a file as plain values, the list
// of recorded sessions, and a recorded session rebuilt into the value the shooting screen's
// shot list shows. Everything here reads files: call it off the user-interface thread.

// The platform's application-data folder followed by "/journal".
[[nodiscard]] QString defaultJournalFolder();

// A series as recorded: the sighting series (index 0, not match) or a match series.
struct RecordedSeries {
    std::int64_t index = 0;
    bool isMatch = false;
    // Opened by a match start (not by a shot that found the last series full).
    bool openedByMatchStart = false;
    std::vector<Shot> shots;
    // When the match start that opened it came (0: opened by a shot).
    std::int64_t startedAt = 0;
};

struct RecordedSession {
    // The device is the one recorded last (a session that began before its device connected
    // records the device once it is known).
    JournalSessionStart start;
    // The shooter as the last shooter change left it (the start's, without one).
    std::optional<QString> shooterName;
    std::optional<std::int64_t> shooterNumber;
    // Sighting first, then the match series in the order they were opened.
    std::vector<RecordedSeries> series;
    // When the session ended; none when the program stopped before (a crash, a kill).
    std::optional<std::int64_t> endedAt;

    [[nodiscard]] bool matchStarted() const;
    [[nodiscard]] std::vector<Shot> allShots() const;
    [[nodiscard]] std::size_t shotCount() const;
    // The shots since the last match start: what the match aggregate holds.
    [[nodiscard]] std::vector<Shot> matchShots() const;
    // As the match summary counts them: every match series, except that a single match series
    // without shots counts 0.
    [[nodiscard]] std::int64_t matchSeriesCount() const;
};

// Groups the events of a file into sessions. Events before the first session start cannot
// belong to a session: they are dropped and `edited` is set.
[[nodiscard]] std::vector<RecordedSession> sessionsOf(const std::vector<JournalEvent>& events,
                                                      bool& edited);

// Why a file of the journal folder gives no recorded session.
enum class JournalProblem {
    none,
    // The file could not be opened or read; the reason is the system's.
    cannotRead,
    // Larger than kMaxJournalFileBytes.
    tooLarge,
    // A folder, a device or anything else that is not a regular file.
    notAFile,
    // Read, but no session start in it: not a journal file (or one whose first line never
    // reached the disk).
    noSession,
};

struct JournalFile {
    QString path;
    std::vector<RecordedSession> sessions;
    // The events as read, in order (for a session that goes on in this file).
    std::vector<JournalEvent> events;
    bool tornTail = false;
    bool edited = false;
    // The hash of the last complete line and the bytes up to its end: where a line appended
    // to the file would go and what it would chain to.
    std::string lastHash;
    qint64 completeBytes = 0;
    JournalProblem problem = JournalProblem::none;
    // The system's reason for cannotRead.
    QString problemDetail;
};

// Largest journal file read; a session of a thousand shots takes about 300 kB.
inline constexpr qint64 kMaxJournalFileBytes = 64LL * 1024 * 1024;

// Reads one journal file; never throws. A file that cannot be read, is larger than
// kMaxJournalFileBytes or is not a regular file gives no sessions and says why.
[[nodiscard]] JournalFile readJournalFile(const QString& path);

// One line of the list of recorded sessions: a session of a file, or a file that gives none.
struct JournalEntry {
    QString path;
    // The session's place among the sessions of its file.
    int session = 0;
    // The session's start; for a file without a session, the file's last change.
    QDateTime startedAt;
    QString faceName;
    std::optional<QString> shooterName;
    std::optional<std::int64_t> shooterNumber;
    QString device;
    std::int64_t seriesCount = 0;
    std::int64_t shotCount = 0;
    // The match aggregate's totals; none when the match was never started.
    std::optional<ScoreTotals> matchTotals;
    bool edited = false;
    bool tornTail = false;
    // The session was closed normally (false after a crash).
    bool ended = false;
    JournalProblem problem = JournalProblem::none;
    QString problemDetail;

    [[nodiscard]] bool readable() const { return problem == JournalProblem::none; }
    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// The entries of one file read: one per session, or one that says why there is none.
[[nodiscard]] std::vector<JournalEntry> entriesOf(const JournalFile& file);

// The recorded sessions of every journal file ("*.jsonl") in folder, newest first (a file
// with several sessions gives one entry for each; a file with none gives one unreadable
// entry). With an index, only the files that changed since it last saw them are read, and a
// file shorter than what the journal writer wrote into it reads as edited. Never throws.
[[nodiscard]] std::vector<JournalEntry> listJournal(const QString& folder,
                                                    JournalIndex* index = nullptr);

// The newest journal file of folder by name (names sort by start), empty without one.
[[nodiscard]] QString newestJournalFile(const QString& folder);

// A session the program was shooting when it stopped without ending it (a crash, a kill, a
// power cut), recent enough to go on with.
struct InterruptedSession {
    JournalFile file;
    RecordedSession session;
    // When its last line was written.
    QDateTime lastWrite;
};

// The newest recorded session of folder when it has no end, its file reads without an edit
// and its last line is less than maxAgeMs old at now.
[[nodiscard]] std::optional<InterruptedSession> interruptedSession(const QString& folder,
                                                                   const QDateTime& now,
                                                                   qint64 maxAgeMs);

// Deletes one journal file; false when it could not be removed.
bool deleteJournalFile(const QString& path);

// The recorded session of an entry in its file, when the file still holds it.
[[nodiscard]] std::optional<RecordedSession> sessionOf(const JournalFile& file,
                                                       const JournalEntry& entry);

// The recorded session replayed through the session operations on target, as the controller
// built it: the same series, totals, match aggregate, shooter and focus (its last shot).
// Series are cut by the target's shots per series, as they were when the session was shot.
[[nodiscard]] SessionState rebuildSession(const RecordedSession& recorded, TargetRef target);

// The same on the catalogue's entry for the recorded face; none when the catalogue no longer
// has it.
[[nodiscard]] std::optional<SessionState> rebuildSession(const RecordedSession& recorded,
                                                         const TargetCatalogue& catalogue);

// The printed sheet of one session of a file: the rebuilt session, its start, its device and
// the file's edited flag; none when the catalogue no longer has its face.
[[nodiscard]] std::optional<ResultSheet> resultSheetOf(const JournalFile& file,
                                                       const RecordedSession& recorded,
                                                       const TargetCatalogue& catalogue);

}  // namespace tavik
