#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "session/session_types.h"

namespace tavik {

class JournalIndex;
struct JournalFile;
struct JournalSessionStart;

// How one face's recorded sessions went over time: for each session with match shots, its
// start and the average decimal score of those shots, and how the shots fell by ring.

// The match shots of a session counted by integer score: byRing[10] the tens (inner tens
// among them), byRing[0] the misses. A score above 10 counts as a ten.
struct RingCounts {
    static constexpr int kRings = 11;
    std::array<int, kRings> byRing{};
    int innerTens = 0;
    int shots = 0;

    [[nodiscard]] int most() const;
    friend bool operator==(const RingCounts&, const RingCounts&) = default;
};

[[nodiscard]] RingCounts ringCountsOf(const std::vector<Shot>& shots);

// One recorded session of the face that has match shots.
struct ProgressPoint {
    // Where it was recorded, as the list of recorded sessions names it.
    QString path;
    int session = 0;
    // Wall-clock milliseconds since the epoch.
    std::int64_t startedAt = 0;
    // The mean decimal score of its match shots.
    double average = 0.0;
    RingCounts rings;
    friend bool operator==(const ProgressPoint&, const ProgressPoint&) = default;
};

// The face whose sessions are followed: its uuid as the session start records it, and its
// name, for sessions recorded without a uuid.
struct ProgressFace {
    QString uuid;
    QString name;

    [[nodiscard]] bool recorded(const JournalSessionStart& start) const;
};

struct SessionProgress {
    // Oldest first; sessions that started at the same moment keep the order of their files.
    std::vector<ProgressPoint> points;
    // Sessions of the face without a match shot (sighting only, or a match started but never
    // shot): they have no average and are left out of the points.
    int withoutMatchShots = 0;
    friend bool operator==(const SessionProgress&, const SessionProgress&) = default;
};

// The progress of face over the sessions of files; sessions of other faces are left out.
[[nodiscard]] SessionProgress progressOf(const std::vector<JournalFile>& files,
                                         const ProgressFace& face);

// Reads the journal folder for the progress of face: only the files the list of recorded
// sessions gives under the face's name are read whole. Never throws; call it off the
// user-interface thread.
[[nodiscard]] SessionProgress readProgress(const QString& folder, const ProgressFace& face,
                                           JournalIndex* index = nullptr);

// The values axis of a plot of averages between low and high: a round step (0.1, 0.2, 0.5, 1
// or 2) that gives at most maxTicks ticks, and the range widened to whole steps with at least
// a step around a single value.
struct ValueAxis {
    double low = 0.0;
    double high = 1.0;
    double step = 1.0;
    friend bool operator==(const ValueAxis&, const ValueAxis&) = default;
};

[[nodiscard]] ValueAxis valueAxisFor(double low, double high, int maxTicks = 6);

}  // namespace tavik
