// A journal file as the recorded-session list reads it from the disk: any bytes give events,
// sessions and a rebuilt session without failing, and a file that reads as unedited is exactly
// what the program's writer would write for its events.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "results/csv_export.h"
#include "results/group_figures.h"
#include "results/journal_format.h"
#include "results/journal_store.h"

using tavik::fuzz::require;

namespace {

const tavik::TargetRef& face() {
    static const tavik::TargetRef made = [] {
        auto target = std::make_shared<tavik::TargetDefinition>();
        target->uuid = QStringLiteral("00000000-0000-4000-8000-0000000000f0");
        target->name = QStringLiteral("Fuzz face");
        target->defaultShotsPerSerie = 10;
        return target;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tavik::JournalEvents read = tavik::parseJournal(text);
    require(read.completeBytes <= size);
    require(read.tornTail == (read.completeBytes < size));

    // Unedited means written by the program: the same events give the same bytes.
    if (!read.edited) {
        std::string written;
        std::string hash;
        for (const tavik::JournalEvent& event : read.events) {
            written += tavik::journalLine(event, hash, hash);
        }
        require(written == text.substr(0, read.completeBytes));
        require(hash == read.lastHash);
    }

    bool edited = read.edited;
    const std::vector<tavik::RecordedSession> sessions = tavik::sessionsOf(read.events, edited);
    for (const tavik::RecordedSession& session : sessions) {
        const tavik::SessionState state = tavik::rebuildSession(session, face());
        require(state.session.shots.size() == session.shotCount());
        (void)tavik::sessionCsv(state.session);
        for (const tavik::Series& series : state.session.series) {
            const std::vector<tavik::Shot> shots(series.shots.begin(), series.shots.end());
            (void)tavik::groupFigures(std::span<const tavik::Shot>(shots));
        }
    }
    return 0;
}
