#include "results/journal_store.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <variant>

#include "core/failures.h"
#include "core/overloaded.h"
#include "session/session_model.h"
#include "targets/catalogue.h"

namespace tavik {

namespace {

ShotList shotListOf(const std::vector<Shot>& shots) {
    ShotList list;
    for (const Shot& shot : shots) {
        list = list.append(shot);
    }
    return list;
}

}  // namespace

QString defaultJournalFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/journal");
}

bool RecordedSession::matchStarted() const {
    return std::any_of(series.begin(), series.end(),
                       [](const RecordedSeries& s) { return s.isMatch; });
}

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
                    return s.openedByMatchStart;
                }).base();
    if (from != series.begin()) {
        --from;
    }
    std::vector<Shot> shots;
    for (auto it = from; it != series.end(); ++it) {
        if (it->isMatch) {
            shots.insert(shots.end(), it->shots.begin(), it->shots.end());
        }
    }
    return shots;
}

std::int64_t RecordedSession::matchSeriesCount() const {
    const auto count = std::count_if(series.begin(), series.end(),
                                     [](const RecordedSeries& s) { return s.isMatch; });
    if (count == 1 && series.back().shots.empty()) {
        return 0;
    }
    return count;
}

std::vector<RecordedSession> sessionsOf(const std::vector<JournalEvent>& events, bool& edited) {
    std::vector<RecordedSession> sessions;
    for (const JournalEvent& event : events) {
        if (const auto* start = std::get_if<JournalSessionStart>(&event)) {
            RecordedSession session;
            session.start = *start;
            session.shooterName = start->shooterName;
            session.shooterNumber = start->shooterNumber;
            session.series.push_back(RecordedSeries{0, false, false, {}});
            sessions.push_back(std::move(session));
            continue;
        }
        if (sessions.empty()) {
            edited = true;
            continue;
        }
        RecordedSession& session = sessions.back();
        std::visit(Overloaded{
                       [](const JournalSessionStart&) {},
                       [&session](const JournalShot& e) {
                           RecordedSeries& last = session.series.back();
                           if (last.index == e.seriesIndex && last.isMatch == e.matchSeries) {
                               last.shots.push_back(e.shot);
                           } else {
                               session.series.push_back(
                                   RecordedSeries{e.seriesIndex, e.matchSeries, false, {e.shot}});
                           }
                       },
                       [&session](const JournalMatchStart& e) {
                           session.series.push_back(RecordedSeries{e.seriesIndex, true, true, {}});
                       },
                       [&session](const JournalShooterChange& e) {
                           session.shooterName = e.shooterName;
                           session.shooterNumber = e.shooterNumber;
                       },
                       [&session](const JournalSessionEnd& e) { session.endedAt = e.at; },
                   },
                   event);
    }
    return sessions;
}

JournalFile readJournalFile(const QString& path) {
    JournalFile result;
    result.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxJournalFileBytes) {
        result.edited = true;
        return result;
    }
    const QByteArray bytes = file.readAll();
    const JournalEvents read =
        parseJournal(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    result.tornTail = read.tornTail;
    result.edited = read.edited;
    result.sessions = sessionsOf(read.events, result.edited);
    return result;
}

std::vector<JournalEntry> listJournal(const QString& folder) {
    std::vector<JournalEntry> entries;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("*.jsonl")}, QDir::Files | QDir::Readable, QDir::Name)) {
        const JournalFile file = readJournalFile(dir.filePath(name));
        for (const RecordedSession& session : file.sessions) {
            JournalEntry entry;
            entry.path = file.path;
            entry.startedAt = QDateTime::fromMSecsSinceEpoch(session.start.startedAt);
            entry.faceName = session.start.faceName;
            entry.shooterName = session.shooterName;
            entry.shooterNumber = session.shooterNumber;
            entry.device = session.start.device;
            entry.seriesCount = session.matchSeriesCount();
            entry.shotCount = static_cast<std::int64_t>(session.allShots().size());
            if (session.matchStarted()) {
                entry.matchTotals = totalsOf(shotListOf(session.matchShots()));
            }
            entry.edited = file.edited;
            entry.tornTail = file.tornTail;
            entry.ended = session.endedAt.has_value();
            entries.push_back(std::move(entry));
        }
    }
    std::stable_sort(
        entries.begin(), entries.end(), [](const JournalEntry& a, const JournalEntry& b) {
            return a.startedAt != b.startedAt ? a.startedAt > b.startedAt : a.path > b.path;
        });
    return entries;
}

bool deleteJournalFile(const QString& path) {
    return QFile::remove(path);
}

SessionState rebuildSession(const RecordedSession& recorded, TargetRef target) {
    SessionState state{newSession(std::move(target)), false};
    for (const RecordedSeries& series : recorded.series) {
        if (series.isMatch && (series.openedByMatchStart || !state.isMatch)) {
            state = startMatch(state).second;
        }
        for (const Shot& shot : series.shots) {
            // Replayed as the delivered, already scored shot it was; the y sign goes back to the
            // device's, which addShot turns again.
            const ScoredShotEvent event{shot.x,      -shot.y,       shot.time,     shot.score,
                                        shot.number, shot.innerTen, shot.direction};
            state.session = addShot(state, event, shot.caliber, std::nullopt);
        }
    }
    state.session.shooterName = recorded.shooterName;
    state.session.shooterNumber = recorded.shooterNumber;
    return state;
}

std::optional<SessionState> rebuildSession(const RecordedSession& recorded,
                                           const TargetCatalogue& catalogue) {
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
    return ResultSheet{std::move(*state), QDateTime::fromMSecsSinceEpoch(recorded.start.startedAt),
                       recorded.start.device, file.edited, !recorded.endedAt.has_value()};
}

}  // namespace tavik
