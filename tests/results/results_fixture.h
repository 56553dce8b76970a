#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <cmath>
#include <vector>

#include "results/journal_format.h"
#include "results/journal_writer.h"
#include "results/session_recorder.h"
#include "session/session_model.h"
#include "targets/catalogue.h"

#include <QDir>
#include <QFile>
#include <string>

namespace tavik::test {

inline const QString kAirRifleUuid = QStringLiteral("aff90c63-1a1f-4b36-9275-a0de26e02b7f");

inline const TargetCatalogue& shippedCatalogue() {
    static const TargetCatalogue catalogue = QCoro::waitFor(TargetCatalogue::load());
    return catalogue;
}

// A delivered shot with the given values (device y upwards, as the lane server sends it).
inline ScoredShotEvent scored(std::int64_t time, double x, double deviceY, double score,
                              std::int64_t number, bool innerTen, ShotDirection direction) {
    return ScoredShotEvent{x, deviceY, time, score, number, innerTen, direction};
}

// Every state the controller publishes for a known session on target, in order: a new session,
// the shooter's name and number, three sighting shots, the match start (its two states), then
// `matchShots` match shots. One sighting shot has a position the target could not measure.
// The shots arrive 20 s and 25 s apart while sighting; the match starts 30 s after the last
// sighting shot, its first shot comes 10 s later and the next ones every 30 s, with a pause of
// 92 s before the sixth.
// When the known session's shooting begins, by the program's clock.
inline constexpr std::int64_t kKnownSessionStart = 1765870000000;

inline std::vector<SessionState> knownSessionStates(const TargetRef& target, int matchShots = 12) {
    std::vector<SessionState> states;
    SessionState state{newSession(target), false};
    states.push_back(state);
    state.session = setShooterData(state.session, QStringLiteral("Анна Koval"), 17);
    states.push_back(state);
    const double caliber = 4.5;
    const ScoredShotEvent sighting[] = {
        scored(1000, 1.25, -0.5, 10.3, 1, true, ShotDirection::downRight),
        scored(2000, std::nan(""), std::nan(""), 0.0, 2, false, ShotDirection::center),
        scored(3000, -3.0, 2.0, 9.4, 3, false, ShotDirection::upLeft),
    };
    const std::int64_t sightingArrivals[] = {kKnownSessionStart + 5000, kKnownSessionStart + 25000,
                                             kKnownSessionStart + 50000};
    for (std::size_t i = 0; i < std::size(sighting); ++i) {
        state.session = addShot(state, sighting[i], caliber, std::nullopt, sightingArrivals[i]);
        states.push_back(state);
    }
    const auto [announced, started] = startMatch(state, kKnownSessionStart + 80000);
    states.push_back(announced);
    state = started;
    states.push_back(state);
    for (int i = 1; i <= matchShots; ++i) {
        // A spread of hits around a point up and to the right of the centre.
        const double x = 0.5 + 0.25 * (i % 4);
        const double y = 0.75 - 0.5 * (i % 3);
        const double score = static_cast<double>(109 - i % 7) / 10.0;
        state.session = addShot(
            state, scored(10000 + i * 1000, x, y, score, i, score >= 10.5, direction(x, -y)),
            caliber, std::nullopt,
            kKnownSessionStart + 90000 + (i - 1) * 30000 + (i >= 6 ? 62000 : 0));
        states.push_back(state);
    }
    return states;
}

// A journal file in folder that a killed program left: the states' session recorded as the
// program records it, without an end; its last line was written a moment ago. The path.
inline QString writeInterruptedSession(const QString& folder,
                                       const std::vector<SessionState>& states,
                                       const QString& device) {
    std::string text;
    std::string hash;
    std::optional<SessionState> previous;
    for (const SessionState& state : states) {
        for (const JournalEvent& event :
             journalEventsBetween(previous, state, device, 1765870000000)) {
            text += journalLine(event, hash, hash);
        }
        previous = state;
    }
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("session-20261216-090000-000.jsonl"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size())) {
        return {};
    }
    return path;
}

// A session on target with these sighting scores, then (when matchStarted) the match with
// these: every state the controller publishes for it, in order. A score of 10.5 or more is an
// inner ten.
inline std::vector<SessionState> sessionStates(const TargetRef& target,
                                               const std::vector<double>& sighting,
                                               const std::vector<double>& match,
                                               bool matchStarted = true) {
    std::vector<SessionState> states;
    SessionState state{newSession(target), false};
    states.push_back(state);
    std::int64_t time = 1000;
    const auto fire = [&](double score, std::int64_t number) {
        const double x = 10.9 - score;
        state.session =
            addShot(state, scored(time, x, 0.0, score, number, score >= 10.5, direction(x, 0.0)),
                    4.5, std::nullopt);
        states.push_back(state);
        time += 1000;
    };
    for (std::size_t k = 0; k < sighting.size(); ++k) {
        fire(sighting[k], static_cast<std::int64_t>(k) + 1);
    }
    if (matchStarted) {
        const auto [announced, started] = startMatch(state);
        states.push_back(announced);
        state = started;
        states.push_back(state);
        for (std::size_t k = 0; k < match.size(); ++k) {
            fire(match[k], static_cast<std::int64_t>(k) + 1);
        }
    }
    return states;
}

// Records the states' session through the journal writer as the program does, its start at
// startedAt (milliseconds since the epoch), and ends it. The file's path.
inline QString recordSessionAt(const QString& folder, const std::vector<SessionState>& states,
                               const QString& device, std::int64_t startedAt) {
    JournalWriter writer(folder);
    std::optional<SessionState> previous;
    for (const SessionState& state : states) {
        for (JournalEvent& event : journalEventsBetween(previous, state, device, startedAt)) {
            writer.append(std::move(event));
        }
        previous = state;
    }
    writer.append(JournalSessionEnd{startedAt + 60000});
    writer.waitUntilWritten();
    return writer.currentFile();
}

}  // namespace tavik::test
