#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <vector>

#include "results/journal_store.h"
#include "results/session_progress.h"
#include "results/sight_clicks.h"
#include "session/session_types.h"

namespace tavik {

class JournalIndex;
class TargetCatalogue;

// A recorded session opened for the screen: what the list said of it and the session rebuilt
// from its file.
struct OpenedSession {
    JournalEntry entry;
    SessionState state;
};

// Why opening a recorded session gave nothing.
enum class OpenFailure { unreadable, gone, faceUnknown };

// The recorded sessions of one journal folder, read, deleted and exported on a thread of
// their own, so that no file work ever holds up the window. The work is done one piece at a
// time in the order asked for; the list keeps an index of the files (see JournalIndex) on
// that thread. Each task's result arrives on the caller's thread.
class RecordedSessions {
public:
    RecordedSessions(QString folder, const TargetCatalogue& catalogue);
    // Waits for the work under way.
    ~RecordedSessions();
    RecordedSessions(const RecordedSessions&) = delete;
    RecordedSessions& operator=(const RecordedSessions&) = delete;

    [[nodiscard]] const QString& folder() const { return m_folder; }

    // Newest first; see listJournal.
    [[nodiscard]] QCoro::Task<std::vector<JournalEntry>> list();

    struct Opened {
        std::optional<OpenedSession> session;
        OpenFailure failure = OpenFailure::unreadable;
    };
    [[nodiscard]] QCoro::Task<Opened> open(JournalEntry entry);

    // How face's recorded sessions went over time; see readProgress.
    [[nodiscard]] QCoro::Task<SessionProgress> progress(ProgressFace face);

    // The system's reason when the file could not be deleted.
    [[nodiscard]] QCoro::Task<std::optional<QString>> remove(QString path);

    enum class ExportKind { pdf, csv };
    struct Exported {
        bool saved = false;
        // The session could not be read from its file (it changed or its face is unknown).
        bool unreadable = false;
        // The system's reason when the file could not be written.
        QString reason;
    };
    // Writes the entry's session as a PDF result sheet or a CSV of its shots to path; the
    // sheet's date in the language of localeCode, its sight correction with the click value
    // kept for the session's face among clickValues.
    [[nodiscard]] QCoro::Task<Exported> exportSession(JournalEntry entry, QString path,
                                                      ExportKind kind, QString localeCode,
                                                      SightClickValues clickValues = {});

private:
    JournalIndex& index();

    const QString m_folder;
    const TargetCatalogue& m_catalogue;
    // Touched only on the pool's one thread.
    std::unique_ptr<JournalIndex> m_index;
    QThreadPool m_pool;
};

}  // namespace tavik
