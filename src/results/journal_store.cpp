/*
 * Turns journal files into sessions that can be listed, taken up again or printed. A file is read
 * whole within a size limit, parsed into events, and the events are folded into sessions made of
 * series and shots. From there the data goes two ways: summed up into list entries, which an index
 * can keep so that unchanged files are not read again, or replayed through the session operations
 * into a session state. An entry carries no shots, only its file's path and its place there, so
 * showing it means reading the file and looking the session up.
 */
#include "results/journal_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <iterator>
#include <variant>

#include "core/failures.h"
#include "core/overloaded.h"
#include "results/journal_index.h"
#include "session/session_model.h"
#include "targets/catalogue.h"

namespace tavik {

namespace {

// The list type totalsOf takes, built in the order given; append hands back the longer list, so
// its result has to be assigned.
ShotList shotListOf(const std::vector<Shot>& shots) {
    ShotList list;
    for (const Shot& shot : shots) {
        list = list.append(shot);
    }
    return list;
}

}  // namespace

// Only puts the path together; the folder is made by the journal writer when it creates a
// session's file.
QString defaultJournalFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/journal");
}

// A match series without shots counts too, so this turns true at the match start, not at the first
// match shot.
bool RecordedSession::matchStarted() const {
    return std::any_of(series.begin(), series.end(),
                       [](const RecordedSeries& s) { return s.isMatch; });
}

// Sighting shots and the shots of every match start, in recorded order; matchShots leaves out what
// came before the last start.
std::vector<Shot> RecordedSession::allShots() const {
    std::vector<Shot> shots;
    for (const RecordedSeries& s : series) {
        shots.insert(shots.end(), s.shots.begin(), s.shots.end());
    }
    return shots;
}

std::vector<Shot> RecordedSession::matchShots() const {
    // From the last series a match start opened; a recording that began inside a match has
    // none, and then every match series counts.
    auto from = std::find_if(series.rbegin(), series.rend(), [](const RecordedSeries& s) {
                    // base() of a reverse iterator points one place behind the series found. With
                    // sighting, M1, M2, M3, where match starts opened M1 and M3, the search stops
                    // at M3, base() is the end, and the step back below lands on M3.
                    return s.openedByMatchStart;
                }).base();
    // Equal to begin() only when no match start was found; stepping back then would leave the
    // vector.
    if (from != series.begin()) {
        --from;
    }
    std::vector<Shot> shots;
    for (auto it = from; it != series.end(); ++it) {
        // Without a match start the loop begins at the sighting series, which must not count.
        if (it->isMatch) {
            shots.insert(shots.end(), it->shots.begin(), it->shots.end());
        }
    }
    return shots;
}

std::int64_t RecordedSession::matchSeriesCount() const {
    const auto count = std::count_if(series.begin(), series.end(),
                                     [](const RecordedSeries& s) { return s.isMatch; });
    // One match series means the vector is not empty, so back() is valid. Sighting plus an empty
    // match series gives 0, a match series with shots gives 1, and two match series give 2 even
    // when the last is empty.
    if (count == 1 && series.back().shots.empty()) {
        return 0;
    }
    return count;
}

std::size_t RecordedSession::shotCount() const {
    std::size_t count = 0;
    for (const RecordedSeries& s : series) {
        count += s.shots.size();
    }
    return count;
}

// A single pass in which the last session of the vector takes the events: a start pushes a new
// one, everything else changes sessions.back(). An end only notes its time, so events after it
// still go to the same session until the next start.
std::vector<RecordedSession> sessionsOf(const std::vector<JournalEvent>& events, bool& edited) {
    std::vector<RecordedSession> sessions;
    for (const JournalEvent& event : events) {
        if (const auto* start = std::get_if<JournalSessionStart>(&event)) {
            RecordedSession session;
            session.start = *start;
            session.shooterName = start->shooterName;
            session.shooterNumber = start->shooterNumber;
            // Present from the start even if no sighting shot follows: the shot handler below
            // relies on series.back().
            session.series.push_back(RecordedSeries{0, false, false, {}});
            sessions.push_back(std::move(session));
            continue;
        }
        if (sessions.empty()) {
            // Only ever raised here, never cleared, so what the caller already found out about the
            // file stays.
            edited = true;
            continue;
        }
        RecordedSession& session = sessions.back();
        // The visitor must accept every event type; the start was dealt with above and has an
        // empty handler for that reason alone.
        std::visit(
            Overloaded{
                [](const JournalSessionStart&) {},
                [&session](const JournalShot& e) {
                    RecordedSeries& last = session.series.back();
                    // Both must agree. If the last series is match series 1 and a shot says match
                    // series 2, the shot opens a new series, not marked as opened by a match start
                    // and with start time 0.
                    if (last.index == e.seriesIndex && last.isMatch == e.matchSeries) {
                        last.shots.push_back(e.shot);
                    } else {
                        session.series.push_back(
                            RecordedSeries{e.seriesIndex, e.matchSeries, false, {e.shot}});
                    }
                },
                [&session](const JournalMatchStart& e) {
                    session.series.push_back(RecordedSeries{e.seriesIndex, true, true, {}, e.at});
                },
                [&session](const JournalShooterChange& e) {
                    session.shooterName = e.shooterName;
                    session.shooterNumber = e.shooterNumber;
                },
                [&session](const JournalDeviceChange& e) { session.start.device = e.device; },
                [&session](const JournalSessionEnd& e) { session.endedAt = e.at; },
            },
            event);
    }
    return sessions;
}

JournalFile readJournalFile(const QString& path) {
    JournalFile result;
    result.path = path;
    // A folder, a pipe or a device named like a journal file is not read: opening a pipe
    // would wait for a writer for ever.
    const QFileInfo info(path);
    // A missing file passes this test and is reported by the failed open below, with the system's
    // reason.
    if (info.exists() && !info.isFile()) {
        result.problem = JournalProblem::notAFile;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = JournalProblem::cannotRead;
        result.problemDetail = file.errorString();
        return result;
    }
    if (file.size() > kMaxJournalFileBytes) {
        result.problem = JournalProblem::tooLarge;
        return result;
    }
    // Read to the limit and one byte more: a file that grew since its size was asked is
    // still refused, never read without bound.
    const QByteArray bytes = file.read(kMaxJournalFileBytes + 1);
    if (bytes.size() > kMaxJournalFileBytes) {
        result.problem = JournalProblem::tooLarge;
        return result;
    }
    // A read that fails part-way still hands back the bytes it got; without this check they would
    // be parsed as a shorter file.
    if (file.error() != QFileDevice::NoError) {
        result.problem = JournalProblem::cannotRead;
        result.problemDetail = file.errorString();
        return result;
    }
    JournalEvents read =
        parseJournal(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    result.tornTail = read.tornTail;
    result.edited = read.edited;
    result.lastHash = std::move(read.lastHash);
    result.completeBytes = static_cast<qint64>(read.completeBytes);
    // Must come after the parser's edited flag is copied, which this call may raise, and before
    // the events are moved out.
    result.sessions = sessionsOf(read.events, result.edited);
    result.events = std::move(read.events);
    // From here on, no problem means at least one session; interruptedSession calls
    // sessions.back() on the strength of it.
    if (result.sessions.empty()) {
        result.problem = JournalProblem::noSession;
    }
    return result;
}

std::vector<JournalEntry> entriesOf(const JournalFile& file) {
    std::vector<JournalEntry> entries;
    if (file.problem != JournalProblem::none) {
        JournalEntry entry;
        entry.path = file.path;
        entry.startedAt = QFileInfo(file.path).lastModified();
        entry.problem = file.problem;
        entry.problemDetail = file.problemDetail;
        entry.edited = file.edited;
        entry.tornTail = file.tornTail;
        entries.push_back(std::move(entry));
        return entries;
    }
    int ordinal = 0;
    for (const RecordedSession& session : file.sessions) {
        JournalEntry entry;
        entry.path = file.path;
        // Counted from 0 in file order, the same place sessionOf uses to find the session again.
        entry.session = ordinal++;
        entry.startedAt = QDateTime::fromMSecsSinceEpoch(session.start.startedAt);
        entry.faceName = session.start.faceName;
        entry.shooterName = session.shooterName;
        entry.shooterNumber = session.shooterNumber;
        entry.device = session.start.device;
        // The two counts differ in scope: series are match series only, shots include sighting.
        // Five sighting shots and one match series of ten give 1 series and 15 shots.
        entry.seriesCount = session.matchSeriesCount();
        entry.shotCount = static_cast<std::int64_t>(session.shotCount());
        if (session.matchStarted()) {
            entry.matchTotals = totalsOf(shotListOf(session.matchShots()));
        }
        entry.edited = file.edited;
        entry.tornTail = file.tornTail;
        entry.ended = session.endedAt.has_value();
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

// The entries of one file of the folder, from the index while the file is as the index saw it.
std::vector<JournalEntry> entriesFor(const QFileInfo& info, JournalIndex* index) {
    const QString name = info.fileName();
    // Taken before the file is read: if it grows meanwhile, the entries are stored under the older
    // size and time, and the next listing reads it again.
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    if (index && info.isFile()) {
        // A hit skips the check for cut files too; the edited flag stored with the entries stands.
        if (auto known = index->entries(name, size, modified)) {
            for (JournalEntry& entry : *known) {
                entry.path = info.filePath();
            }
            return std::move(*known);
        }
    }
    JournalFile file = readJournalFile(info.filePath());
    // With 5000 bytes noted by the writer, a file with 4200 complete bytes is marked, and so is
    // one with 5000 whose last hash differs; one with 5400 is not. This has to precede entriesOf,
    // which copies the flag into the entries.
    if (index && file.problem == JournalProblem::none) {
        // Lines the journal writer wrote and that are gone: the file was cut by hand (a crash
        // cuts at most the line being written, which the writer never counted).
        if (const auto written = index->written(name);
            written && (file.completeBytes < written->bytes ||
                        (file.completeBytes == written->bytes && file.lastHash != written->hash))) {
            file.edited = true;
        }
    }
    std::vector<JournalEntry> entries = entriesOf(file);
    if (index && info.isFile()) {
        index->store(name, size, modified, entries);
    }
    return entries;
}

}  // namespace

std::vector<JournalEntry> listJournal(const QString& folder, JournalIndex* index) {
    std::vector<JournalEntry> entries;
    const QDir dir(folder);
    // Folders, hidden and system entries are asked for as well, so that anything with the suffix
    // shows up in the list, if only as unreadable.
    const QFileInfoList infos = dir.entryInfoList(
        {QStringLiteral("*.jsonl")},
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QStringList names;
    if (index) {
        index->beginBatch();
    }
    for (const QFileInfo& info : infos) {
        names << info.fileName();
        std::vector<JournalEntry> more = entriesFor(info, index);
        std::move(more.begin(), more.end(), std::back_inserter(entries));
    }
    if (index) {
        // Done inside the batch, with the names of unreadable files included; only files gone from
        // the folder are forgotten.
        index->keepOnly(names);
        index->endBatch();
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const JournalEntry& a, const JournalEntry& b) {
                         if (a.startedAt != b.startedAt) {
                             return a.startedAt > b.startedAt;
                         }
                         // For equal start times the order is still fixed: greater path first, and
                         // within one file the later session first.
                         return a.path != b.path ? a.path > b.path : a.session > b.session;
                     });
    return entries;
}

QString newestJournalFile(const QString& folder) {
    const QDir dir(folder);
    // Regular files only, unlike listJournal, and in ascending order, so the last name is the
    // newest.
    const QStringList names =
        dir.entryList({QStringLiteral("*.jsonl")}, QDir::Files | QDir::Hidden, QDir::Name);
    return names.isEmpty() ? QString() : dir.filePath(names.back());
}

// Only the newest file is considered; when it does not qualify, no older one is tried.
std::optional<InterruptedSession> interruptedSession(const QString& folder, const QDateTime& now,
                                                     qint64 maxAgeMs) {
    const QString path = newestJournalFile(folder);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    const QDateTime lastWrite = QFileInfo(path).lastModified();
    const qint64 age = lastWrite.msecsTo(now);
    // A negative age means the file's time lies after now, as when the clock was set back. The
    // limit itself is excluded: with 60000 ms, an age of 59999 passes and 60000 does not.
    if (age < 0 || age >= maxAgeMs) {
        return std::nullopt;
    }
    JournalFile file = readJournalFile(path);
    // A torn last line is no obstacle here, since an interruption can leave one.
    if (file.problem != JournalProblem::none || file.edited || file.sessions.back().endedAt) {
        return std::nullopt;
    }
    // A copy, because the file is handed over whole with its sessions.
    RecordedSession session = file.sessions.back();
    return InterruptedSession{std::move(file), std::move(session), lastWrite};
}

// Leaves the index alone; the next listJournal given one drops the file's record through keepOnly.
bool deleteJournalFile(const QString& path) {
    return QFile::remove(path);
}

std::optional<RecordedSession> sessionOf(const JournalFile& file, const JournalEntry& entry) {
    // A place past the end, such as 2 in a file that now holds two sessions, gives none.
    if (entry.session < 0 || static_cast<std::size_t>(entry.session) >= file.sessions.size()) {
        return std::nullopt;
    }
    const RecordedSession& session = file.sessions[static_cast<std::size_t>(entry.session)];
    // The file may have changed since it was listed.
    if (QDateTime::fromMSecsSinceEpoch(session.start.startedAt) != entry.startedAt) {
        return std::nullopt;
    }
    return session;
}

SessionState rebuildSession(const RecordedSession& recorded, TargetRef target) {
    SessionState state{newSession(std::move(target)), false};
    for (const RecordedSeries& series : recorded.series) {
        // A match start is replayed each time one was recorded, and once for a recording that
        // began inside a match, where the first match series was opened by a shot. Other match
        // series need no call: addShot moves on when a series is full.
        if (series.isMatch && (series.openedByMatchStart || !state.isMatch)) {
            state = startMatch(state, series.startedAt).second;
        }
        for (const Shot& shot : series.shots) {
            // Replayed as the delivered, already scored shot it was; the y sign goes back to the
            // device's, which addShot turns again.
            const ScoredShotEvent event{shot.x,      -shot.y,       shot.time,     shot.score,
                                        shot.number, shot.innerTen, shot.direction};
            state.session = addShot(state, event, shot.caliber, std::nullopt, shot.arrivedAt);
        }
    }
    // The recording keeps only the last shooter, so the name and number are set once, after the
    // replay.
    state.session.shooterName = recorded.shooterName;
    state.session.shooterNumber = recorded.shooterNumber;
    return state;
}

std::optional<SessionState> rebuildSession(const RecordedSession& recorded,
                                           const TargetCatalogue& catalogue) {
    // Only an unknown face becomes an empty result; any other exception passes through to the
    // caller.
    try {
        return rebuildSession(recorded, catalogue.findByUuid(recorded.start.targetUuid));
    } catch (const NoElementError&) {
        return std::nullopt;
    }
}

std::optional<ResultSheet> resultSheetOf(const JournalFile& file, const RecordedSession& recorded,
                                         const TargetCatalogue& catalogue) {
    std::optional<SessionState> state = rebuildSession(recorded, catalogue);
    if (!state) {
        return std::nullopt;
    }
    // The last value is true for a session without a recorded end.
    return ResultSheet{std::move(*state), QDateTime::fromMSecsSinceEpoch(recorded.start.startedAt),
                       recorded.start.device, file.edited, !recorded.endedAt.has_value()};
}

}  // namespace tavik
