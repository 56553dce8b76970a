#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "core/observable_value.h"
#include "results/journal_writer.h"
#include "session/session_types.h"

namespace tavik {

// A session that the program was shooting when it last stopped without ending it, taken up
// again at this start: the session rebuilt from its file and where its file goes on.
struct SessionContinuation {
    SessionState state;
    JournalResume file;
    // The device the session recorded last.
    QString device;
    // When its last line was written.
    QDateTime interruptedAt;
    std::size_t shotCount = 0;
};

// What the program's parts know of this run's journal: its folder (none when the journal is
// off), the file of the session being recorded now, whether the writer is saving, and the
// interrupted session taken up at start.
struct JournalService {
    std::optional<QString> folder;
    // Empty before the journal starts.
    std::function<QString()> currentFile;
    // Set on the user-interface thread.
    ObservableValue<JournalHealth> health;
    std::optional<SessionContinuation> continuation;
};

}  // namespace tavik
