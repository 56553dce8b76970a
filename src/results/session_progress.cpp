#include "results/session_progress.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "results/journal_store.h"

namespace tavik {

int RingCounts::most() const {
    return *std::max_element(byRing.begin(), byRing.end());
}

RingCounts ringCountsOf(const std::vector<Shot>& shots) {
    RingCounts counts;
    for (const Shot& shot : shots) {
        // A score the target could not give (NaN) is no hit.
        const std::int64_t ring = std::isfinite(shot.score) ? integerScore(shot.score) : 0;
        ++counts.byRing[static_cast<std::size_t>(std::clamp<std::int64_t>(ring, 0, 10))];
        counts.innerTens += shot.innerTen ? 1 : 0;
        ++counts.shots;
    }
    return counts;
}

bool ProgressFace::recorded(const JournalSessionStart& start) const {
    if (!uuid.isEmpty() && !start.targetUuid.isEmpty()) {
        return start.targetUuid == uuid;
    }
    return start.faceName == name;
}

SessionProgress progressOf(const std::vector<JournalFile>& files, const ProgressFace& face) {
    SessionProgress progress;
    for (const JournalFile& file : files) {
        for (std::size_t k = 0; k < file.sessions.size(); ++k) {
            const RecordedSession& session = file.sessions[k];
            if (!face.recorded(session.start)) {
                continue;
            }
            const std::vector<Shot> shots = session.matchShots();
            if (shots.empty()) {
                ++progress.withoutMatchShots;
                continue;
            }
            double sum = 0.0;
            for (const Shot& shot : shots) {
                sum += std::isfinite(shot.score) ? shot.score : 0.0;
            }
            progress.points.push_back(
                ProgressPoint{file.path, static_cast<int>(k), session.start.startedAt,
                              sum / static_cast<double>(shots.size()), ringCountsOf(shots)});
        }
    }
    std::stable_sort(
        progress.points.begin(), progress.points.end(),
        [](const ProgressPoint& a, const ProgressPoint& b) { return a.startedAt < b.startedAt; });
    return progress;
}

SessionProgress readProgress(const QString& folder, const ProgressFace& face, JournalIndex* index) {
    // The list comes from the index: files that hold no session under the face's name are not
    // opened. The list is newest first; the files are read in their names' order (by start).
    std::set<QString> paths;
    for (const JournalEntry& entry : listJournal(folder, index)) {
        if (entry.readable() && entry.faceName == face.name) {
            paths.insert(entry.path);
        }
    }
    std::vector<JournalFile> files;
    files.reserve(paths.size());
    for (const QString& path : paths) {
        files.push_back(readJournalFile(path));
    }
    return progressOf(files, face);
}

ValueAxis valueAxisFor(double low, double high, int maxTicks) {
    if (!std::isfinite(low) || !std::isfinite(high)) {
        return {};
    }
    if (high < low) {
        std::swap(low, high);
    }
    const int ticks = std::max(maxTicks, 2);
    // Steps in tenths, so that the bounds are exact multiples.
    constexpr int kSteps[] = {1, 2, 5, 10, 20, 50};
    for (const int tenths : kSteps) {
        // A single value (or all values equal) gets a step of room on each side.
        const auto first = static_cast<std::int64_t>(std::floor(low * 10.0 / tenths + 1e-9));
        auto last = static_cast<std::int64_t>(std::ceil(high * 10.0 / tenths - 1e-9));
        const std::int64_t below = first == last ? first - 1 : first;
        last = first == last ? last + 1 : last;
        if (last - below + 1 <= ticks || tenths == kSteps[std::size(kSteps) - 1]) {
            return ValueAxis{static_cast<double>(below * tenths) / 10.0,
                             static_cast<double>(last * tenths) / 10.0, tenths / 10.0};
        }
    }
    return {};
}

}  // namespace tavik
