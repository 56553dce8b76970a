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

class TargetCatalogue;

// The journal as the program reads it back: the sessions of a file as plain values, the list
// of recorded sessions for a history screen, and a recorded session rebuilt into the value the
// shooting screen's shot list shows.

// The platform's application-data folder followed by "/journal".
[[nodiscard]] QString defaultJournalFolder();

// A series as recorded: the sighting series (index 0, not match) or a match series.
struct RecordedSeries {
    std::int64_t index = 0;
    bool isMatch = false;
    // Opened by a match start (not by a shot that found the last series full).
    bool openedByMatchStart = false;
    std::vector<Shot> shots;
};

struct RecordedSession {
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

struct JournalFile {
    QString path;
    std::vector<RecordedSession> sessions;
    bool tornTail = false;
    bool edited = false;
};

// Largest journal file read; a session of a thousand shots takes about 300 kB.
inline constexpr qint64 kMaxJournalFileBytes = 64LL * 1024 * 1024;

// Reads one journal file. A file that cannot be read or is larger than kMaxJournalFileBytes
// gives no sessions and counts as edited: it is not what the program wrote.
[[nodiscard]] JournalFile readJournalFile(const QString& path);

// One line of the history list.
struct JournalEntry {
    QString path;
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
};

// The recorded sessions of every journal file in folder, newest first (a file with several
// sessions gives one entry for each). Files without a session are left out.
[[nodiscard]] std::vector<JournalEntry> listJournal(const QString& folder);

// Deletes one journal file; false when it could not be removed.
bool deleteJournalFile(const QString& path);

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
